// The page of `quokka serve`: follows the game's state stream, draws it, and sends taps.
import { Board } from './board.js';
import { Panels } from './panels.js';
import { Audio } from './audio.js';
import { connectWasm } from './wasm-source.js';

const stage = document.getElementById('stage');
const statusLine = document.getElementById('status');
const soundHint = document.getElementById('sound-hint');
const board = new Board(document.getElementById('board'));
const audio = new Audio();

// What the page's tests and benchmark read.
const state = {
  scene: null, board: null, boards: 0, scenes: 0, frameTimes: [], taps: [], audio,
  get ballsDrawn() { return board.ballsDrawn; },
};
window.quokka = state;
state.boardView = board;

async function tap(request) {
  audio.unlock();
  soundHint.classList.add('off');
  const res = source ? await source.tap(request) : await fetch('api/tap', {
    method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(request),
  });
  state.taps.push({ ...request, status: res.status });
  if (res.status < 200 || res.status > 299) statusLine.textContent = `tap refused (${res.status})`;
  return res.status;
}
state.tap = tap;

const panels = new Panels(document.getElementById('ui'), (request) => tap(request));

stage.addEventListener('pointerdown', () => {
  audio.unlock();
  soundHint.classList.add('off');
});

function layout() {
  const r = stage.getBoundingClientRect();
  board.resize(Math.round(r.width), Math.round(r.height));
  panels.fit(r.width, r.height);
}
new ResizeObserver(layout).observe(stage);
layout();

let toastTimer = null;
function showToast(text) {
  const toast = document.getElementById('toast');
  if (toast.textContent === text && toast.classList.contains('on')) return;
  toast.textContent = text;
  toast.classList.add('on');
  clearTimeout(toastTimer);
  toastTimer = setTimeout(() => toast.classList.remove('on'), 3000);
}

const handlers = {
  scene(scene) {
    state.scene = scene;
    state.scenes++;
    board.setScene(scene);
    panels.render(scene.canvases, scene.names);
    stage.classList.toggle('fever', !!scene.fever);
    document.getElementById('video').classList.toggle('on', !!scene.video);
    if (scene.video) document.getElementById('video-left').textContent = `${scene.video.left} s`;
    if (scene.opened) showToast(`opened ${scene.opened[scene.opened.length - 1]}`);
    audio.setMusic(scene.music);
  },
  board(frame) {
    state.board = frame;
    state.boards++;
    board.push(frame);
  },
  sound(names) { audio.play(names); },
  status(kind, detail) {
    state.status = { kind, detail };
    if (detail && typeof detail === 'object') {
      statusLine.textContent = `loading ${Math.floor((100 * detail.loaded) / Math.max(1, detail.total))}%`;
    } else {
      statusLine.textContent = detail || kind;
    }
  },
};

function connect() {
  const stream = new EventSource('api/stream');
  stream.addEventListener('open', () => { statusLine.textContent = 'live'; });
  stream.addEventListener('error', () => { statusLine.textContent = 'reconnecting…'; });
  stream.addEventListener('scene', (e) => handlers.scene(JSON.parse(e.data)));
  stream.addEventListener('sound', (e) => handlers.sound(JSON.parse(e.data)));
  stream.addEventListener('message', (e) => handlers.board(JSON.parse(e.data)));
}
// The game built as WebAssembly runs inside the page; else the page follows `quokka serve`.
const wasm = document.querySelector('meta[name="quokka-source"]')?.content === 'wasm';
const source = wasm ? connectWasm(handlers) : null;
state.source = source;
if (!wasm) connect();

let last = performance.now();
function animate(now) {
  state.frameTimes.push(now - last);
  if (state.frameTimes.length > 600) state.frameTimes.shift();
  last = now;
  board.draw();
  requestAnimationFrame(animate);
}
requestAnimationFrame(animate);
