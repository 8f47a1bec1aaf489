// Everything the game's web backend (platform/src/web/) and this page say to
// each other, declared once. The page hands this object to the game as
// `Module.bridge`; the backend calls the page's members and fills in its own
// when the game opens its window. The object is sealed: a member that is not
// declared here cannot be added, and calling one either side misspells throws.

export const bridge = Object.seal({
  // ---- What the backend tells the page, and asks of it --------------------

  // A display tick came at `time` (the requestAnimationFrame time), right
  // before the game reads its keys.
  displayTick(time) {},

  // A frame is about to draw, `lateness` milliseconds after it was due (0
  // when the game sets no frame rate): the drawing buffer's [width, height]
  // for it. The game's screen stays 1280 x 720 whatever the buffer's size;
  // the backend resizes the canvas's buffer when it differs.
  bufferSize(lateness) { return [1280, 720]; },

  // The game stopped inside its frame wait, or went on again (null). Why:
  // 'away' (the page was hidden or lost the focus), 'lost' (the browser took
  // the graphics away; no key goes on until it gives them back), 'restored'
  // (they are back). After 'away' and 'restored' a key, a mouse button or a
  // touch goes on, and is used up by it. No time passes for the game meanwhile.
  paused(why) {},

  // The canvas gives no WebGL 2 context: the game cannot start.
  noWebGL2() {},

  // The game has ended (Escape) and its window is gone.
  windowClosed() {},

  // Offers the frame on the canvas as a PNG download named `name`. Called
  // before the game yields, while the canvas still holds the frame.
  saveScreenshot(name) {},

  // Starts recording the canvas, and the game's sound where the browser can,
  // to be offered as `prefix`, the clip's number (three digits, counted from
  // 0 with the page; a clip that comes to nothing leaves its number to the
  // next) and the extension of what the browser records. Returns that file
  // name, or '' when this browser cannot record.
  startRecording(prefix) { return ''; },

  // Ends the recording, if one runs, and offers the clip; whether one ran. A
  // recording also ends by itself: at its size limit, or when the browser's
  // recorder fails. It then takes no more frames.
  stopRecording() { return false; },

  // A frame of a running recording is drawn, to be taken when it shows.
  // Returns how many frames the recording took before it, or -1 when none runs.
  recordFrame() { return -1; },

  // ---- What the page may ask of the backend -------------------------------

  // The game's Web Audio context, or null before the game opens its audio.
  audioContext() { return null; },

  // The node every sound of the game goes through on its way out, or null.
  soundOutput() { return null; },
});
