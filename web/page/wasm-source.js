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

// The loading screen over the stage while the game's files come: a bar for the bytes, a line
// for the step. Gone once the game plays.
function loadingScreen() {
  const screen = document.createElement('div');
  screen.id = 'loading';
  screen.style.cssText = 'position:fixed;inset:0;z-index:50;display:flex;flex-direction:column;align-items:center;' +
    'justify-content:center;gap:14px;background:#1b1430;color:#fff;font:bold 18px "DejaVu Sans",Arial,sans-serif';
  screen.innerHTML = '<img src="img/icon_coin.svg" alt="" width="96" height="96"><div>Quokka Spinner</div>' +
    '<div style="width:60%;max-width:320px;height:12px;border-radius:6px;background:#ffffff22;overflow:hidden">' +
    '<div class="bar" style="width:0;height:100%;background:#f0a500;transition:width .1s"></div></div>' +
    '<div class="step" style="font-weight:normal;font-size:14px;opacity:.8">loading</div>';
  document.body.append(screen);
  return {
    show(kind, detail) {
      if (kind === 'live') {
        screen.remove();
        return;
      }
      if (detail && typeof detail === 'object') {
        const share = Math.min(1, detail.loaded / Math.max(1, detail.total));
        screen.querySelector('.bar').style.width = `${(100 * share).toFixed(1)}%`;
        screen.querySelector('.step').textContent = `loading ${Math.floor(100 * share)}%`;
      } else if (detail) {
        screen.querySelector('.step').textContent = detail;
      }
    },
  };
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
  const screen = loadingScreen();
  handlers = {
    ...handlers,
    status(kind, detail) {
      if (!source.statuses.some((st) => st.kind === 'live')) screen.show(kind, detail);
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
    // A host that sends the headers itself still gets the worker, for offline play.
    if ('serviceWorker' in navigator) navigator.serviceWorker.register('sw.js').catch(() => {});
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
    document.addEventListener('visibilitychange', () => {
      worker.postMessage({ type: 'focus', focused: document.visibilityState === 'visible' });
    });
  });
  return source;
}
