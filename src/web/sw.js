// Keeps the page for offline play: the first visit stores the whole bundle in a cache named
// after this build, later visits are served from it, and a new build's worker fills a cache of
// its own and then drops the old one, so one version's files are never mixed with another's.
'use strict';
// The build writes the hash of the bundle here (stamp_sw.cmake).
const version = '@DIALBRAWL_BUNDLE_VERSION@';
const cacheName = 'dialbrawl-' + version;
// The page itself is kept once, as 'index.html', and answers for every address of the page.
const bundle = ['dialbrawl.js', 'dialbrawl.wasm', 'dialbrawl.data', 'manifest.webmanifest',
  'icons/icon-180.png', 'icons/icon-192.png', 'icons/icon-512.png'];

self.addEventListener('install', (event) => {
  event.waitUntil((async () => {
    const cache = await caches.open(cacheName);
    // Each file checked with the host, never taken unasked from the browser's HTTP cache: a new
    // build must not be stored with an old build's files. A host that can say "not modified"
    // (304) spares the first visit a second download of what the page just loaded.
    // The page is asked for at the very address it was visited at (with its ?seed or ?dev), the
    // one the browser holds, so a first visit never downloads it twice.
    const open = await self.clients.matchAll({includeUncontrolled: true, type: 'window'});
    const visited = open.map((c) => c.url).find((u) => new URL(u).origin === self.location.origin) || './';
    const page = await fetch(new Request(visited, {cache: 'no-cache'}));
    if (!page.ok) throw new Error('the page answered ' + page.status);
    await cache.addAll(bundle.map((url) => new Request(url, {cache: 'no-cache'})));
    await cache.put('index.html', page);
    // The faces of other scripts are kept once a player's game fetched them, not before: a new
    // build keeps the ones the old one held, so a language played online still reads offline.
    const kept = new Set();
    for (const name of await caches.keys())
      if (name.startsWith('dialbrawl-') && name !== cacheName)
        for (const r of await (await caches.open(name)).keys())
          if (new URL(r.url).pathname.startsWith(new URL('fonts/', self.registration.scope).pathname)) kept.add(r.url);
    for (const url of kept) {
      const face = await fetch(new Request(url, {cache: 'no-cache'})).catch(() => null);
      if (face && face.ok) await cache.put(url, face);
    }
    // The page reads every file at its start, so a running game is unaffected by the switch.
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys())
      if (name.startsWith('dialbrawl-') && name !== cacheName) await caches.delete(name);
    await self.clients.claim();
  })());
});

// A face the page fetched before this worker took it, to keep for offline play.
self.addEventListener('message', (event) => {
  const keep = event.data && event.data.keep;
  if (typeof keep !== 'string' || !keep.startsWith('fonts/')) return;
  event.waitUntil((async () => {
    const cache = await caches.open(cacheName);
    if (await cache.match(keep)) return;
    const face = await fetch(keep);
    if (face.ok) await cache.put(keep, face);
  })());
});

self.addEventListener('fetch', (event) => {
  const request = event.request;
  const url = new URL(request.url);
  if (request.method !== 'GET' || url.origin !== self.location.origin) return;
  event.respondWith((async () => {
    const cache = await caches.open(cacheName);
    // The page's address may carry ?seed, ?dev or ?trace: it is still the same page. Other
    // addresses the host serves beside it are not the game's to answer.
    const scope = new URL(self.registration.scope).pathname;
    const isPage = request.mode === 'navigate' && (url.pathname === scope || url.pathname === scope + 'index.html');
    const hit = await cache.match(isPage ? 'index.html' : request, {ignoreSearch: isPage});
    if (hit) return hit;
    const answer = await fetch(request);
    if (answer.ok && url.pathname.startsWith(new URL('fonts/', self.registration.scope).pathname))
      await cache.put(request, answer.clone());
    return answer;
  })());
});
