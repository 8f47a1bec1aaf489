// Loads the game into the page's canvas, showing how far the download has come,
// or says why it cannot run and what to do; and answers the game's backend
// through the bridge.

import {bridge} from './bridge.js';
import {keepForOffline} from './app.js';
import {offerClipSoFar, recordFrame, recordingSize, saveScreenshot, startRecording, stopRecording} from './capture.js';
import {pollGamepads} from './controls.js';
import {Resolution} from './resolution.js';

const canvas = document.getElementById('canvas');
const statusLine = document.getElementById('status');
const reload = document.getElementById('reload');
const pauseNote = document.getElementById('pause');
const pauseText = document.getElementById('pause-text');
const pauseReload = document.getElementById('pause-reload');
const resolution = new Resolution(canvas);

function say(text) {
  statusLine.textContent = text;
  statusLine.hidden = !text;
}

reload.addEventListener('click', () => location.reload());
pauseReload.addEventListener('click', () => location.reload());

let started = false;   // the runtime is up: the page has all its files

// The game is over for this page load: a message, and a button to load it again.
function stop(text, button) {
  canvas.hidden = true;
  document.getElementById('pads').hidden = true;
  pauseNote.hidden = true;
  say(text);
  reload.textContent = button;
  reload.hidden = false;
  reload.focus();
  if (started) return;
  // Stopped before the game started, the page loads nothing more: it holds no
  // new build back. Loaded under a kept build, it reloads when another takes
  // it over, maybe one mended since (a first load's worker keeps the build
  // that has just stopped).
  keepForOffline();
  if (navigator.serviceWorker && navigator.serviceWorker.controller)
    navigator.serviceWorker.addEventListener('controllerchange', () => location.reload());
}

// Keys the game uses would otherwise scroll the page or open the browser's tools.
const gameKeys = new Set(['ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', 'Enter', 'Escape', 'F12']);
window.addEventListener('keydown', event => {
  if (gameKeys.has(event.code)) event.preventDefault();
});

function noWebGL2() {
  stop('Vorlingo needs WebGL 2, which this browser does not offer or has turned off.', 'Reload');
}

// What the note over the game says while it is paused, by why.
const pauseTexts = {
  away: 'Paused. Press a key, click or tap to go on.',
  lost: 'The graphics were lost. Getting them back…',
  restored: 'The graphics are back. Press a key, click or tap to go on.',
};

let gamepadWhilePaused;   // the interval that polls gamepads during a pause
let lostTooLong;   // the timer that gives up waiting for the graphics

function paused(why) {
  resolution.judgeAfresh();
  clearInterval(gamepadWhilePaused);
  clearTimeout(lostTooLong);
  pauseNote.hidden = !why;
  pauseReload.hidden = true;
  if (!why) return;
  // A recording ends where the play does, so that the clip is whole.
  stopRecording();
  pauseText.textContent = pauseTexts[why];
  // The game polls no gamepad while it waits; a button pressed now goes on.
  gamepadWhilePaused = setInterval(pollGamepads, 100);
  if (why === 'lost') {
    lostTooLong = setTimeout(() => {
      pauseText.textContent = 'The graphics did not come back. Reload the page to play again.';
      pauseReload.hidden = false;
      pauseReload.focus();
    }, 5000);
  }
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
    // The HTTP cache's copy only once the server says it is current: kept
    // copies of two builds' files could otherwise meet in one load (a worker
    // that controls the page answers from its own cache whatever is asked).
    response = await fetch(file.name, {cache: 'no-cache', signal: giveUp.signal});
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
  // Joined here, in under a millisecond: a Blob of them, read back as one
  // buffer, held the page's thread 10-25 ms per file in Chromium.
  const whole = new Uint8Array(file.loaded);
  parts.reduce((at, part) => (whole.set(part, at), at + part.length), 0);
  return whole.buffer;
}

// A browser readies its graphics for a page's first WebGL context, and its
// sound for its first AudioContext, while the page waits: in Chromium on a
// slow machine, half a second and a fifth of one, each in one task. Asked for
// here, off the page's thread (a throwaway context in a worker, and the list
// of audio devices, which starts Chromium's audio service), they get ready
// while the game downloads. The game waits for them, at most two seconds: a
// browser that never answers holds nothing back.
function readyTheBrowser() {
  const ready = [];
  if (window.OffscreenCanvas) {
    const worker = new Worker('graphics_warmup.js');
    ready.push(new Promise(resolve => worker.onmessage = worker.onerror = resolve).then(() => worker.terminate()));
  }
  if (navigator.mediaDevices) ready.push(navigator.mediaDevices.enumerateDevices().catch(() => {}));
  return Promise.race([Promise.all(ready), new Promise(resolve => setTimeout(resolve, 2000))]);
}

// The page shows itself, its loading line first, before it asks for anything
// large: the downloads and the readying above would otherwise hold its first
// paint up (in Chromium the GPU process that makes the contexts also draws
// the page). A page the browser does not paint, being hidden, goes on at once.
function firstPaint() {
  return new Promise(resolve => {
    if (document.visibilityState === 'hidden' || !PerformanceObserver.supportedEntryTypes.includes('paint'))
      return resolve();
    new PerformanceObserver((list, observer) => {
      if (!list.getEntriesByName('first-contentful-paint').length) return;
      observer.disconnect();
      resolve();
    }).observe({type: 'paint', buffered: true});
    document.addEventListener('visibilitychange', resolve, {once: true});
  });
}

// The page leaves: a recording under way is offered as far as it got.
window.addEventListener('pagehide', offerClipSoFar);

Object.assign(bridge, {
  displayTick: time => {
    pollGamepads();
    resolution.displayTick(time);
  },
  // A clip runs at a size of its own; its frames, slower while recording, are
  // no measure of the canvas's own size, which is judged afresh after it.
  bufferSize: lateness => {
    const size = recordingSize();
    if (!size) return resolution.bufferSize(lateness);
    resolution.judgeAfresh();
    return size;
  },
  paused,
  noWebGL2,
  windowClosed: () => stop('Vorlingo has closed.', 'Play again'),
  saveScreenshot,
  startRecording,
  stopRecording,
  recordFrame,
});

// A browser may know WebGL 2 and still refuse a context: then the game says so
// when it opens its window. Probing with a context of our own would cost as
// much as the game's own, before the game even starts to load.
if (!window.WebGL2RenderingContext) {
  noWebGL2();
} else {
  showProgress();
  firstPaint().then(() => Promise.all([...downloads.map(download), readyTheBrowser()])).then(([script, wasm, data]) => {
    // emscripten's runtime, in the classic script below, finds its settings here.
    window.Module = {
      canvas,
      bridge,
      wasmBinary: wasm,
      getPreloadedPackage: () => data,
      onRuntimeInitialized: () => {
        started = true;
        say('');
        canvas.focus();
        keepForOffline();
      },
      onAbort: () => stop('Vorlingo stopped with an error. Reload the page to try again ' +
                          '(the browser console says more).', 'Reload'),
    };
    // Run from a URL of its own, the script is compiled off the page's thread
    // as it loads (in Chromium: 9 ms left on it, against 22-37 ms as inline text).
    const game = document.createElement('script');
    game.src = URL.createObjectURL(new Blob([script], {type: 'text/javascript'}));
    game.onload = game.onerror = () => URL.revokeObjectURL(game.src);
    document.body.appendChild(game);
  }, error => {
    giveUp.abort();
    stop(error.message, 'Reload');
  });
}
