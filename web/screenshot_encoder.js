// Encodes screenshots to PNG in a worker of their own, so that the game's
// thread spends no frame on reading a picture back or encoding it. Each
// message is a picture of the canvas with the name it is saved under; the
// answer names it again, with the PNG, or null where the browser could not
// make one.

self.addEventListener('message', async ({data: {name, picture}}) => {
  try {
    const canvas = new OffscreenCanvas(picture.width, picture.height);
    // A canvas in memory: one the GPU draws would have the GPU's own thread
    // draw and encode it too, in Chromium the thread that presents the game's
    // frames, which then waited half a second.
    canvas.getContext('2d', {willReadFrequently: true}).drawImage(picture, 0, 0);
    picture.close();
    self.postMessage({name, png: await canvas.convertToBlob({type: 'image/png'})});
  } catch (error) {
    self.postMessage({name, png: null});
  }
});
