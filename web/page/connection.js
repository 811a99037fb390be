// The page's source of state when `quokka serve` runs the game: one WebSocket a tab, the
// game's state out and the tab's taps in, each answered by the game.
//   connectServer({ scene(msg), board(frame), sound(names), status(kind, detail) })
//     -> { tap(request) -> Promise<{status, why}>, close() }
// status kinds: 'connecting', 'live', 'lost'.

// The token the server wrote into this page: the socket is refused without it.
function token() {
  return document.querySelector('meta[name="quokka-token"]')?.content ?? '';
}

// A server started again makes a new token: the page it serves now carries it, so a socket
// refused on reconnecting reads it from there (same origin only, as the Host check holds).
async function refreshToken() {
  try {
    const url = new URL(location.href);
    url.hash = '';
    const res = await fetch(url.href, { cache: 'no-store', credentials: 'same-origin' });
    if (!res.ok) return;
    const doc = new DOMParser().parseFromString(await res.text(), 'text/html');
    const fresh = doc.querySelector('meta[name="quokka-token"]')?.content;
    const meta = document.querySelector('meta[name="quokka-token"]');
    if (fresh && meta) meta.setAttribute('content', fresh);
  } catch {
    // the server is still away: the next attempt tries again
  }
}

function socketUrl() {
  const url = new URL('api/ws', location.href);
  url.protocol = url.protocol === 'https:' ? 'wss:' : 'ws:';
  url.search = `?k=${encodeURIComponent(token())}`;
  url.hash = '';
  return url.href;
}

export function connectServer(handlers) {
  const status = (kind, detail) => handlers.status?.(kind, detail);
  const waiting = new Map(); // tap number -> resolve
  let socket = null, next = 1, closed = false, retry = 250, constants = {};

  // Taps sent on a socket that closed: the game may or may not have made them, so they are
  // not sent again; the page is told the connection was lost.
  const settleAll = () => {
    for (const resolve of waiting.values()) resolve({ status: 504, why: 'the connection to the game was lost' });
    waiting.clear();
  };

  function open() {
    status('connecting');
    const ws = new WebSocket(socketUrl());
    socket = ws;
    let opened = false;
    ws.addEventListener('open', () => {
      opened = true;
      retry = 250;
      status('live');
    });
    ws.addEventListener('message', (e) => {
      let m;
      try {
        m = JSON.parse(e.data);
      } catch {
        return;
      }
      switch (m.e) {
        case 'const': constants = m.d; break;
        // The board's shapes and the names come once; every scene carries them for the page.
        case 'scene': handlers.scene?.(Object.assign(m.d, constants)); break;
        case 'board': handlers.board?.(m.d); break;
        case 'sound': handlers.sound?.(m.d); break;
        case 'tap': {
          const resolve = waiting.get(m.n);
          if (resolve) {
            waiting.delete(m.n);
            resolve({ status: m.status, why: m.why });
          }
          break;
        }
      }
    });
    ws.addEventListener('close', () => {
      if (socket !== ws) return;
      socket = null;
      settleAll();
      if (closed) return;
      status('lost');
      const wait = retry;
      setTimeout(async () => {
        if (!opened) await refreshToken();
        if (!closed) open();
      }, wait);
      retry = Math.min(retry * 2, 5000);
    });
  }
  open();

  return {
    tap(request) {
      if (!socket || socket.readyState !== WebSocket.OPEN)
        return Promise.resolve({ status: 503, why: 'not connected to the game: the tap was not made' });
      const n = next++;
      socket.send(JSON.stringify({ ...request, n }));
      return new Promise((resolve) => waiting.set(n, resolve));
    },
    close() {
      closed = true;
      const ws = socket;
      socket = null;
      settleAll();
      ws?.close();
    },
  };
}
