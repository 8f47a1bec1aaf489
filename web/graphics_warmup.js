// A throwaway WebGL 2 context, made off the page's thread: the browser readies
// its graphics for a page's first context (Chromium's GPU process sets up its
// renderer), and the game's own context, made next, then comes at once.
const gl = new OffscreenCanvas(1, 1).getContext('webgl2');
if (gl) gl.getError();   // waits until the context is really made
postMessage(null);
