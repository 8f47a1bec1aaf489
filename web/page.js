// Starts the game in the page's canvas, or says why it cannot.
'use strict';

const canvas = document.getElementById('canvas');
const statusLine = document.getElementById('status');

function say(text) {
  statusLine.textContent = text;
  statusLine.hidden = !text;
}

// Keys the game uses would otherwise scroll the page or open the browser's tools.
const gameKeys = new Set(['ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', 'Enter', 'Escape', 'F12']);
window.addEventListener('keydown', event => {
  if (gameKeys.has(event.key)) event.preventDefault();
});

function noWebGL2() {
  canvas.hidden = true;
  say('Vorlingo needs WebGL 2, which this browser does not offer or has turned off.');
}

// A browser may know WebGL 2 and still refuse a context: then the game says so
// when it opens its window. Probing with a context of our own would cost as
// much as the game's own, before the game even starts to load.
if (!window.WebGL2RenderingContext) {
  noWebGL2();
} else {
  window.Module = {
    canvas,
    onNoWebGL2: noWebGL2,
    // Progress only: the empty status the runtime sets once the game is under
    // way would wipe a message the game has given by then.
    setStatus: text => text && say('Loading…'),
    onRuntimeInitialized: () => {
      say('');
      canvas.focus();
      keepForOffline();
    },
    onAbort: () => say('Vorlingo stopped with an error; the browser console says more.'),
    onWindowClosed: () => {
      canvas.hidden = true;
      say('Vorlingo has closed. Reload the page to play again.');
    },
  };
  const game = document.createElement('script');
  game.src = 'vorlingo.js';
  document.body.appendChild(game);
}
