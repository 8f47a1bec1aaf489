// What makes the page an app as well: sound from the first gesture, and play
// without a network once it has been loaded.

import {bridge} from './bridge.js';

// A browser starts Web Audio suspended until a gesture lets the page make
// sound: a key, a mouse button, a finger lifted from the screen. The game's
// OpenAL asks once, on the first key, mouse button or touchstart; a touchstart
// is no such gesture, and a browser may drop a wake asked for outside one
// (Chromium keeps it until the gesture comes). So the page wakes the game's
// audio on each such gesture until it runs, the tap that starts a run included.
for (const type of ['keydown', 'pointerdown', 'pointerup', 'touchend']) {
  window.addEventListener(type, () => {
    const audio = bridge.audioContext();
    if (audio && audio.state === 'suspended') audio.resume();
  }, true);
}

// The service worker (sw.js) keeps this build's files. It changes builds only
// between loads, when every page it would take over has said that it loads
// nothing more (it has all its files, or has stopped); so the page says so to
// each worker of its scope, new ones too.
export function keepForOffline() {
  if (!('serviceWorker' in navigator)) return;
  // A worker started again after the browser stopped it asks who has loaded.
  navigator.serviceWorker.addEventListener('message', event => {
    if (event.data === 'loaded?' && event.source) event.source.postMessage('loaded');
  });
  navigator.serviceWorker.startMessages();
  const tell = worker => {
    worker.postMessage('loaded');
    worker.addEventListener('statechange', () => worker.postMessage('loaded'));
  };
  navigator.serviceWorker.register('sw.js').then(registration => {
    for (const worker of [registration.installing, registration.waiting, registration.active]) {
      if (worker) tell(worker);
    }
    registration.addEventListener('updatefound', () => tell(registration.installing));
  }, error => console.warn('Vorlingo cannot keep itself for play offline:', error.message));
}
