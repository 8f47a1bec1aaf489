// Loads the game into the page's canvas, showing how far the download has come,
// or says why it cannot run and what to do.
'use strict';

const canvas = document.getElementById('canvas');
const statusLine = document.getElementById('status');
const reload = document.getElementById('reload');
const pauseNote = document.getElementById('pause');

function say(text) {
  statusLine.textContent = text;
  statusLine.hidden = !text;
}

reload.addEventListener('click', () => location.reload());

let gamepadWhilePaused;   // the interval that polls gamepads during a pause

// The game is over for this page load: a message, and a button to load it again.
function stop(text, button) {
  canvas.hidden = true;
  document.getElementById('pads').hidden = true;
  pauseNote.hidden = true;
  say(text);
  reload.textContent = button;
  reload.hidden = false;
  reload.focus();
}

// Keys the game uses would otherwise scroll the page or open the browser's tools.
const gameKeys = new Set(['ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', 'Enter', 'Escape', 'F12']);
window.addEventListener('keydown', event => {
  if (gameKeys.has(event.code)) event.preventDefault();
});

function noWebGL2() {
  stop('Vorlingo needs WebGL 2, which this browser does not offer or has turned off.', 'Reload');
}

// The game's files, fetched here rather than by the runtime so that the line
// can show their progress and name the one that cannot be had.
const downloads = ['vorlingo.js', 'vorlingo.wasm', 'vorlingo.data'].map(name => ({name, loaded: 0, total: 0}));
// Once one file has failed the others are given up.
const giveUp = new AbortController();

function showProgress() {
  if (giveUp.signal.aborted) return;
  const loaded = downloads.reduce((sum, file) => sum + file.loaded, 0);
  const total = downloads.every(file => file.total) ? downloads.reduce((sum, file) => sum + file.total, 0) : 0;
  say(total ? `Loading… ${Math.floor(100 * Math.min(loaded / total, 1))}%` : `Loading… ${Math.round(loaded / 1000)} kB`);
}

async function download(file) {
  const cannot = reason => new Error(`Vorlingo could not load ${file.name} (${reason}). ` +
                                     'Check the connection and reload the page.');
  let response;
  try {
    response = await fetch(file.name, {signal: giveUp.signal});
  } catch (error) {
    throw cannot('no answer from the server');
  }
  if (!response.ok) throw cannot(`${response.status} ${response.statusText}`.trim());
  // A compressed transfer's length is not the length that arrives.
  if (!response.headers.get('Content-Encoding')) file.total = Number(response.headers.get('Content-Length')) || 0;
  const parts = [];
  try {
    for (const reader = response.body.getReader(); ;) {
      const {done, value} = await reader.read();
      if (done) break;
      parts.push(value);
      file.loaded += value.length;
      showProgress();
    }
  } catch (error) {
    throw cannot('the connection broke off');
  }
  return new Blob(parts).arrayBuffer();
}

// A browser may know WebGL 2 and still refuse a context: then the game says so
// when it opens its window. Probing with a context of our own would cost as
// much as the game's own, before the game even starts to load.
if (!window.WebGL2RenderingContext) {
  noWebGL2();
} else {
  showProgress();
  Promise.all(downloads.map(download)).then(([script, wasm, data]) => {
    window.Module = {
      canvas,
      wasmBinary: wasm,
      getPreloadedPackage: () => data,
      onNoWebGL2: noWebGL2,
      onRuntimeInitialized: () => {
        say('');
        canvas.focus();
        keepForOffline();
      },
      onAbort: () => stop('Vorlingo stopped with an error. Reload the page to try again ' +
                          '(the browser console says more).', 'Reload'),
      onWindowClosed: () => stop('Vorlingo has closed.', 'Play again'),
      onDisplayFrame: pollGamepads,
      onPause: paused => {
        pauseNote.hidden = !paused;
        // The game polls no gamepad while it waits; a button pressed now goes on.
        if (paused) gamepadWhilePaused = setInterval(pollGamepads, 100);
        else clearInterval(gamepadWhilePaused);
      },
    };
    const game = document.createElement('script');
    game.textContent = new TextDecoder().decode(script);
    document.body.appendChild(game);
  }, error => {
    giveUp.abort();
    stop(error.message, 'Reload');
  });
}
