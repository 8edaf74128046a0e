// Keeps a copy of the whole game so that it starts without a network after the first
// visit. Each build has a cache of its own, filled whole at install or not at all, and
// a worker answers only from its own cache: the page it serves offline and the files
// that page loads are always of one build. The browser sees a changed service worker,
// which fills the new cache and drops the old ones once it takes over.
'use strict';
const VERSION = '@VERSION@';
const CACHE = 'parvelo-' + VERSION;
const PAGE = 'index.html';
const FILES = [
  PAGE,
  'manifest.webmanifest',
  'icon.svg',
  'icon-192.png',
  'icon-512.png',
  'parvelo.js?v=' + VERSION,
  'parvelo.wasm?v=' + VERSION,
  'parvelo.data?v=' + VERSION,
];

// The files come through the browser's HTTP cache: those the page has just loaded cost
// a revalidation (a 304), not a second download. The page must be of this build (a
// newer one may be on the server already): otherwise the install fails, and the worker
// of the earlier build goes on serving its own.
async function fill() {
  await caches.delete(CACHE);  // what an interrupted install of this build left
  const responses = await Promise.all(FILES.map(async (file) => {
    const response = await fetch(file);
    if (!response.ok) throw new Error(`${file}: ${response.status}`);
    return response;
  }));
  const page = await responses[0].clone().text();
  if (!page.includes(`'${VERSION}'`)) throw new Error('the server has the page of another build');
  const cache = await caches.open(CACHE);
  await Promise.all(FILES.map((file, i) => cache.put(file, responses[i])));
}

self.addEventListener('install', (event) => {
  event.waitUntil(fill().then(() => self.skipWaiting()));
});

self.addEventListener('activate', (event) => {
  event.waitUntil(
    caches.keys()
      .then((names) => Promise.all(
        names.filter((n) => n.startsWith('parvelo-') && n !== CACHE).map((n) => caches.delete(n))))
      .then(() => self.clients.claim()));
});

// A network that takes longer than this for the page (a phone on a weak signal, or one that
// is connected but gets nothing through) gives way to the page kept here.
const PAGE_WAIT_MS = 3000;

// The page from the network when it answers in time (a new build shows up at once), else
// this build's page from its cache; should the cache have none, the network is waited for.
function page(request, own) {
  const kept = () => own.then((cache) => cache.match(PAGE));
  return new Promise((resolve, reject) => {
    const network = fetch(request);
    network.then(resolve, (error) => kept().then((hit) => (hit ? resolve(hit) : reject(error))));
    setTimeout(() => kept().then((hit) => { if (hit) resolve(hit); }), PAGE_WAIT_MS);
  });
}

// The game's files, whose names carry the version, come from the cache. Nothing the network
// gives is kept here: only an install fills the cache.
self.addEventListener('fetch', (event) => {
  const request = event.request;
  if (request.method !== 'GET' || new URL(request.url).origin !== self.location.origin) return;
  const own = caches.open(CACHE);
  if (request.mode === 'navigate') {
    event.respondWith(page(request, own));
    return;
  }
  event.respondWith(own.then((cache) => cache.match(request)).then((hit) => hit || fetch(request)));
});
