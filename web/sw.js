// The site offline: every file of it is kept on the first visit; each request goes to the
// network first, so that a rebuilt site is taken at once, and to the kept copy when there is none.
//
// What it serves also carries the two headers that make the page cross-origin isolated, which
// the program on threads needs. A host that sends them loses nothing by it; on one that cannot,
// the page is isolated from its second visit on: a page is isolated or not as it loads, so the
// first visit runs on one thread, and it is not reloaded for it, which could cut a session short.
'use strict';

const KEPT = 'placas-@PROJECT_VERSION@';
const FILES = ['./', 'index.html', 'page.js', 'page.css', 'placas_page.js', 'placas_page.wasm',
  'placas_page_threads.js', 'placas_page_threads.wasm', 'placas_page_threads.worker.js',
  'manifest.webmanifest', 'placas-192.png', 'placas-512.png', 'guia.html'];
const ISOLATION = [['Cross-Origin-Opener-Policy', 'same-origin'],
  ['Cross-Origin-Embedder-Policy', 'require-corp']];

function isolated(response) {
  // No body can go with these statuses, and an opaque answer cannot be read.
  if (response === undefined || response.type === 'opaque' ||
      [101, 204, 205, 304].includes(response.status)) return response;
  const headers = new Headers(response.headers);
  for (const [name, value] of ISOLATION) headers.set(name, value);
  return new Response(response.body,
    { status: response.status, statusText: response.statusText, headers: headers });
}

self.addEventListener('install', (event) => {
  event.waitUntil(caches.open(KEPT).then((cache) => cache.addAll(FILES)));
  self.skipWaiting();
});

self.addEventListener('activate', (event) => {
  event.waitUntil(caches.keys().then((names) => Promise.all(
    names.filter((name) => name !== KEPT).map((name) => caches.delete(name)))));
  self.clients.claim();
});

self.addEventListener('fetch', (event) => {
  if (event.request.method !== 'GET') return;
  event.respondWith(fetch(event.request).then((response) => {
    if (response.ok) {
      const copy = response.clone();
      caches.open(KEPT).then((cache) => cache.put(event.request, copy));
    }
    return isolated(response);
  }, () => caches.match(event.request, { ignoreSearch: true }).then(isolated)));
});
