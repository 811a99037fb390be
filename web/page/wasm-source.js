// The page's source of state when the game runs inside it (the WebAssembly build): the game
// plays in a worker and posts the messages the server's stream sends. The threads of the
// build share memory, which a browser allows only to a cross-origin isolated page: a host
// that cannot send those headers gets them from the service worker, which also keeps the
// game for offline play, and the first visit loads again once it is installed.
const kReloaded = 'quokka-isolation-reload';

async function isolate(handlers) {
  if (self.crossOriginIsolated) return true;
  if (!('serviceWorker' in navigator)) return false;
  handlers.status('connecting', 'installing the game');
  await navigator.serviceWorker.register('sw.js');
  await navigator.serviceWorker.ready;
  // Once: a page the worker controls still not isolated will not become so by reloading.
  if (sessionStorage.getItem(kReloaded)) return false;
  sessionStorage.setItem(kReloaded, '1');
  location.reload();
  return new Promise(() => {});
}

export function connectWasm(handlers) {
  let worker = null;
  let seq = 0;
  const waiting = new Map();
  const parameters = new URLSearchParams(location.search);
  const seed = Number(parameters.get('seed') || 1);
  const fps = Number(parameters.get('fps') || 60);
  const source = {
    perf: null,
    // The statuses said so far, oldest first (the tests read the loading progress).
    statuses: [],
    tap(request) {
      if (!request || typeof request.id !== 'string' || ('text' in request && typeof request.text !== 'string'))
        return Promise.resolve({ status: 400 });
      if (!worker) return Promise.resolve({ status: 503 });
      const n = ++seq;
      return new Promise((resolve) => {
        waiting.set(n, resolve);
        worker.postMessage({ type: 'tap', seq: n, request });
      });
    },
    close() {
      if (worker) worker.postMessage({ type: 'close' });
    },
  };

  const said = handlers.status;
  handlers = {
    ...handlers,
    status(kind, detail) {
      source.statuses.push({ kind, detail });
      if (source.statuses.length > 200) source.statuses.shift();
      said(kind, detail);
    },
  };
  handlers.status('connecting', 'loading');
  isolate(handlers).then((isolated) => {
    if (!isolated) {
      handlers.status('lost', 'this browser cannot run the game from this address');
      return;
    }
    sessionStorage.removeItem(kReloaded);
    // Keep the saved game when the browser is short of space.
    if (navigator.storage && navigator.storage.persist) navigator.storage.persist().catch(() => {});
    worker = new Worker('game-worker.js');
    worker.onmessage = (e) => {
      const m = e.data;
      if (m.kind === 'board') handlers.board(JSON.parse(m.data));
      else if (m.kind === 'scene') handlers.scene(JSON.parse(m.data));
      else if (m.kind === 'sound') handlers.sound(JSON.parse(m.data));
      else if (m.kind === 'status') handlers.status(m.state, m.detail);
      else if (m.kind === 'perf') source.perf = m;
      else if (m.kind === 'tap') {
        const resolve = waiting.get(m.seq);
        waiting.delete(m.seq);
        if (resolve) resolve({ status: m.status });
      }
    };
    worker.onerror = (e) => handlers.status('lost', `the game stopped: ${e.message || 'error'}`);
    worker.postMessage({ type: 'start', seed, fps, verbose: parameters.has('verbose') });
    addEventListener('pagehide', () => source.close());
  });
  return source;
}
