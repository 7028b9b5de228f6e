// The site offline: every file of it is kept on the first visit; each request goes to the
// network first, so that a rebuilt site is taken at once, and to the kept copy when there is none.
'use strict';

const KEPT = 'placas-@PROJECT_VERSION@';
const FILES = ['./', 'index.html', 'page.js', 'page.css', 'placas_page.js', 'placas_page.wasm',
  'manifest.webmanifest', 'placas-192.png', 'placas-512.png'];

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
    return response;
  }, () => caches.match(event.request, { ignoreSearch: true })));
});
