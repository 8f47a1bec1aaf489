// Starts the game in the page's canvas, or says why it cannot.
'use strict';

const canvas = document.getElementById('canvas');
const status = document.getElementById('status');

function say(text) {
  status.textContent = text;
  status.hidden = !text;
}

// Keys the game uses would otherwise scroll the page or open the browser's tools.
const gameKeys = new Set(['ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', 'Enter', 'Escape', 'F12']);
window.addEventListener('keydown', event => {
  if (gameKeys.has(event.key)) event.preventDefault();
});

if (!document.createElement('canvas').getContext('webgl2')) {
  canvas.hidden = true;
  say('Vorlingo needs WebGL 2, which this browser does not offer or has turned off.');
} else {
  window.Module = {
    canvas,
    setStatus: text => say(text ? 'Loading…' : ''),
    onRuntimeInitialized: () => {
      say('');
      canvas.focus();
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
