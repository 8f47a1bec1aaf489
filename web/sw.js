// Keeps one build of the page, so that the game starts and plays with no network.
// web/worker.cmake writes the build's files and their SHA-256 in here, so a new
// build is a new worker, which the browser installs beside the one running.
'use strict';

const kept = new Map(@KEPT@);
const prefix = `vorlingo ${self.registration.scope} `;
const cacheName = prefix + '@BUILD@';
const scope = new URL(self.registration.scope);

const hex = bytes => Array.from(new Uint8Array(bytes), b => b.toString(16).padStart(2, '0')).join('');

// Every file as the server has it now (the HTTP cache's copy only once the
// server says it is current, so what the page has just loaded is not sent
// again), and all of them this build's: a server caught halfway through a
// deploy is refused, and the build kept before goes on playing.
async function keep() {
  const cache = await caches.open(cacheName);
  try {
    await Promise.all(Array.from(kept, async ([name, sha256]) => {
      const response = await fetch(name, {cache: 'no-cache'});
      const body = await response.arrayBuffer();
      if (!response.ok || hex(await crypto.subtle.digest('SHA-256', body)) !== sha256)
        throw new Error(`${name} on the server is not this build's`);
      const type = response.headers.get('Content-Type');
      await cache.put(name, new Response(body, type ? {headers: {'Content-Type': type}} : {}));
    }));
  } catch (error) {
    await caches.delete(cacheName);
    throw error;
  }
}

// Pages that load nothing more: those that have all their files, and those
// that stopped before the game started. A page that is still loading must not
// change builds halfway, so this worker takes over only when every page of its
// scope has said so: the page wants a new build at its next load.
// The browser may stop an idle worker and start it again for the next event,
// and this set goes with it; so pages it does not know are asked again, and
// those that have loaded say so anew.
const loaded = new Set();
// True while the install event keeps this build's files: no taking over before.
let keeping = false;

// A worker knows its own state only through its registration (Firefox's worker
// scope has no self.serviceWorker). Past installing it is the waiting worker or
// the active one: one that waits moves up and takes the pages over from its
// activate event; the active one takes them now. An active worker that sees a
// newer one waiting leaves the pages to it.
async function takeOver() {
  // The origin's other pages (the site's own, another game on a shared host,
  // one that embeds this game) know nothing of this worker and never answer.
  const pages = (await self.clients.matchAll({type: 'window', includeUncontrolled: true}))
    .filter(page => page.url.startsWith(scope.href));
  const unknown = pages.filter(page => !loaded.has(page.id));
  for (const page of unknown) page.postMessage('loaded?');
  if (keeping || unknown.length) return;
  if (self.registration.waiting) await self.skipWaiting();
  else await self.clients.claim();
}

async function dropOtherBuilds() {
  for (const name of await caches.keys())
    if (name.startsWith(prefix) && name !== cacheName) await caches.delete(name);
}

self.addEventListener('install', event => {
  keeping = true;
  event.waitUntil(keep().finally(() => { keeping = false; }));
});
self.addEventListener('activate', event => event.waitUntil(dropOtherBuilds().then(takeOver)));
self.addEventListener('message', event => {
  if (event.data !== 'loaded') return;
  loaded.add(event.source.id);
  event.waitUntil(takeOver());
});

// Only the kept files, each from this build; the page itself for the scope's
// own address. Anything else goes to the network as if there were no worker.
self.addEventListener('fetch', event => {
  const url = new URL(event.request.url);
  if (event.request.method !== 'GET' || url.origin !== scope.origin || !url.pathname.startsWith(scope.pathname))
    return;
  const name = url.pathname.slice(scope.pathname.length) || 'index.html';
  if (!kept.has(name)) return;
  // caches.match, not caches.open: opening would make again a cache a newer build has dropped.
  event.respondWith(caches.match(name, {cacheName}).then(response => response || fetch(event.request)));
});
