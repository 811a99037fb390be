// The game's worker: loads the WebAssembly build, keeps the saved game in the browser's
// storage (IndexedDB, mounted at /save), plays the frames on its own timer and posts the
// page the scene, board and sound messages the server's stream sends. The page's thread
// only draws.
/* global createQuokka */
'use strict';

let game = null; // the module
let fps = 60;
const taps = [];
const perf = { frames: 0, stepMs: 0, worstMs: 0 };
// Storage: a frame that wrote into /save has it copied to IndexedDB after it; one copy at a time.
let dirty = false;
let syncing = false;
let storeError = '';
let closed = false;
// A hidden page plays no frames, as a phone's app in the background.
let hidden = false;
let timer = 0;

function status(state, detail) {
  postMessage({ kind: 'status', state, detail });
}

function cString(text) {
  if (text === undefined || text === null) return 0;
  const n = game.lengthBytesUTF8(text) + 1;
  const p = game._malloc(n);
  game.stringToUTF8(text, p, n);
  return p;
}

function takeString(p) {
  if (!p) return '';
  const text = game.UTF8ToString(p);
  game._free(p);
  return text;
}

// Every write under /save marks the store for copying; the C library writes through these.
function watchWrites(FS) {
  for (const name of ['write', 'rename', 'unlink', 'rmdir', 'mkdir', 'truncate', 'ftruncate', 'symlink']) {
    const original = FS[name];
    FS[name] = function (...args) {
      dirty = true;
      return original.apply(this, args);
    };
  }
}

function saveToBrowser(done) {
  if (syncing || !dirty) {
    if (done) done();
    return;
  }
  syncing = true;
  dirty = false;
  game.FS.syncfs(false, (err) => {
    syncing = false;
    if (err) {
      dirty = true; // tried again after the next frame that writes
      const full = err.name === 'QuotaExceededError' || /quota/i.test(String(err.message || err));
      const why = full ? "the browser's storage is full: progress is not saved" : `progress is not saved (${err.message || err})`;
      if (why !== storeError) status('live', why);
      storeError = why;
    } else if (storeError) {
      storeError = '';
      status('live', 'progress saved again');
    }
    if (done) done();
  });
}

function answerTaps() {
  let tapped = false;
  for (const { seq, request } of taps.splice(0)) {
    const id = cString(request.id);
    const text = typeof request.text === 'string' ? cString(request.text) : 0;
    const code = game._quokka_tap(id, text);
    game._free(id);
    if (text) game._free(text);
    postMessage({ kind: 'tap', seq, status: code });
    tapped = true;
  }
  return tapped;
}

let next = 0;
function frame() {
  timer = 0;
  if (closed || hidden) return;
  const t0 = performance.now();
  if (!game._quokka_step()) {
    const why = takeString(game._quokka_failure()) || 'the game stopped';
    status('lost', why);
    saveToBrowser();
    return;
  }
  game._quokka_publish(answerTaps() ? 1 : 0);
  const spent = performance.now() - t0;
  perf.frames++;
  perf.stepMs += spent;
  perf.worstMs = Math.max(perf.worstMs, spent);
  if (perf.frames % 60 === 0) {
    postMessage({ kind: 'perf', frames: perf.frames, meanMs: perf.stepMs / 60, worstMs: perf.worstMs });
    perf.stepMs = perf.worstMs = 0;
  }
  saveToBrowser();
  next += 1000 / fps;
  const now = performance.now();
  // After a stall (a hidden tab) the game goes on from now instead of racing.
  if (now - next > 250) next = now;
  timer = setTimeout(frame, Math.max(0, next - now));
}

// The .wasm is fetched here, so the page can show how much of it has come.
function totalBytes(files) {
  return files.wasm + files.data + files.sounds;
}

async function fetchWithProgress(url, files) {
  const res = await fetch(url);
  if (!res.ok) throw new Error(`${url}: ${res.status}`);
  const total = totalBytes(files);
  if (!res.body) return res.arrayBuffer();
  const reader = res.body.getReader();
  const parts = [];
  let loaded = 0;
  for (;;) {
    const { done, value } = await reader.read();
    if (done) break;
    parts.push(value);
    loaded += value.length;
    status('connecting', { loaded, total });
  }
  const bytes = new Uint8Array(loaded);
  let at = 0;
  for (const p of parts) {
    bytes.set(p, at);
    at += p.length;
  }
  return bytes.buffer;
}

// One tab plays the saved game at a time, as one process holds a data directory: the lock is
// held while this worker lives. Nothing when another tab has it.
function holdSaveLock() {
  if (!self.navigator.locks) return Promise.resolve(true);
  return new Promise((resolve) => {
    navigator.locks.request('quokka-save', { ifAvailable: true }, (lock) => {
      resolve(lock !== null);
      return lock ? new Promise(() => {}) : undefined;
    });
  });
}

async function start({ seed, fps: wantedFps, verbose }) {
  fps = wantedFps || 60;
  if (!(await holdSaveLock())) {
    status('lost', 'the game is open in another tab');
    return;
  }
  const files = await (await fetch('files.json')).json();
  importScripts('quokka.js');
  const wasmBinary = await fetchWithProgress('quokka.wasm', files);
  game = await createQuokka({
    wasmBinary,
    // The threads' workers load the loader, not this file.
    mainScriptUrlOrBlob: 'quokka.js',
    // The packaged data's progress follows the .wasm's.
    setStatus: (text) => {
      const m = /\((\d+)\/(\d+)\)/.exec(text || '');
      if (m) status('connecting', { loaded: files.wasm + Number(m[1]), total: totalBytes(files) });
    },
    print: (line) => console.log(line),
    printErr: (line) => console.warn(line),
  });
  const FS = game.FS;
  // The game reads its sounds' lengths from the files the page plays.
  FS.mkdirTree('/data/SFX');
  let loaded = files.wasm + files.data;
  for (const name of files.precache.filter((f) => f.startsWith('sfx/'))) {
    const res = await fetch(name);
    if (!res.ok) throw new Error(`${name}: ${res.status}`);
    const bytes = new Uint8Array(await res.arrayBuffer());
    FS.writeFile(`/data/SFX/${decodeURIComponent(name.slice(4))}`, bytes);
    loaded += bytes.length;
    status('connecting', { loaded, total: totalBytes(files) });
  }
  FS.mkdir('/save');
  FS.mount(game.IDBFS, {}, '/save');
  await new Promise((resolve) => FS.syncfs(true, (err) => {
    if (err) status('live', `the saved game could not be read (${err.message || err})`);
    resolve();
  }));
  watchWrites(FS);
  const dir = cString('/save');
  const why = takeString(game._quokka_open(seed, fps, dir, verbose ? 1 : 0));
  game._free(dir);
  if (why) {
    status('lost', why);
    return;
  }
  status('live');
  next = performance.now();
  frame();
}

onmessage = (e) => {
  const m = e.data;
  if (m.type === 'start') {
    start(m).catch((err) => status('lost', `the game did not load: ${err.message || err}`));
  } else if (m.type === 'tap') {
    if (!game) postMessage({ kind: 'tap', seq: m.seq, status: 503 });
    else taps.push(m);
  } else if (m.type === 'focus') {
    if (!game || closed || hidden === !m.focused) return;
    hidden = !m.focused;
    game._quokka_focus(m.focused ? 1 : 0);
    if (hidden) {
      clearTimeout(timer);
      timer = 0;
      saveToBrowser(); // a hidden tab may be closed without another word
    } else {
      next = performance.now();
      frame();
    }
  } else if (m.type === 'close') {
    // The tab goes: store now what the frames have not.
    if (game && !closed) {
      closed = true;
      const why = takeString(game._quokka_close());
      dirty = true;
      saveToBrowser(() => postMessage({ kind: 'closed', error: why }));
    }
  }
};
