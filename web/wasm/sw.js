// The game's service worker: it keeps every file of the game for offline play (the build's
// version names the cache, so a new build replaces it whole) and gives the pages it serves
// the headers that make them cross-origin isolated, which the game's shared-memory threads
// need and a plain static host does not send.
const kVersion = '@VERSION@';
const kCache = `quokka-${kVersion}`;

self.addEventListener('install', (e) => {
  e.waitUntil((async () => {
    const files = await (await fetch('files.json', { cache: 'no-store' })).json();
    const cache = await caches.open(kCache);
    await cache.addAll(files.precache);
    await self.skipWaiting();
  })());
});

self.addEventListener('activate', (e) => {
  e.waitUntil((async () => {
    for (const key of await caches.keys())
      if (key.startsWith('quokka-') && key !== kCache) await caches.delete(key);
    await self.clients.claim();
  })());
});

function isolated(res) {
  if (!res || res.type === 'opaque' || res.status === 0) return res;
  const headers = new Headers(res.headers);
  headers.set('Cross-Origin-Opener-Policy', 'same-origin');
  headers.set('Cross-Origin-Embedder-Policy', 'require-corp');
  headers.set('Cross-Origin-Resource-Policy', 'same-origin');
  return new Response(res.body, { status: res.status, statusText: res.statusText, headers });
}

self.addEventListener('fetch', (e) => {
  const url = new URL(e.request.url);
  // The game's own requests to other hosts (statistics, configuration, time) pass untouched.
  if (url.origin !== self.location.origin || e.request.method !== 'GET') return;
  e.respondWith((async () => {
    const cache = await caches.open(kCache);
    const hit = await cache.match(e.request, { ignoreSearch: true });
    if (hit) return isolated(hit);
    try {
      const res = await fetch(e.request);
      if (res.ok && res.type === 'basic') await cache.put(e.request, res.clone());
      return isolated(res);
    } catch (err) {
      return new Response('offline, and this file was never loaded', { status: 503 });
    }
  })());
});
