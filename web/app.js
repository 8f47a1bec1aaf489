// What makes the page an app as well: play without a network once it has
// been loaded.
'use strict';

// The service worker (sw.js) keeps this build's files. It changes builds only
// between loads, when every page it would take over has said that it has all
// its files; so the page says so to each worker of its scope, new ones too.
function keepForOffline() {
  if (!('serviceWorker' in navigator)) return;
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
