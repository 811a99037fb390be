// The page of the game: follows the game's state, draws it, and sends taps.
import { Board } from './board.js';
import { Panels } from './panels.js';
import { Audio } from './audio.js';
import { connectServer } from './connection.js';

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

let source = null;
async function tap(request) {
  audio.unlock();
  soundHint.classList.add('off');
  const answer = await source.tap(request);
  state.taps.push({ ...request, status: answer.status });
  if (answer.status < 200 || answer.status > 299) statusLine.textContent = `tap refused (${answer.status})`;
  return answer.status;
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
    const words = { connecting: 'connecting…', live: 'live', lost: 'reconnecting…' };
    if (detail && typeof detail === 'object') {
      statusLine.textContent = `loading ${Math.floor((100 * detail.loaded) / Math.max(1, detail.total))}%`;
    } else {
      statusLine.textContent = detail || (words[kind] ?? kind);
    }
  },
};

// The game built as WebAssembly runs inside the page; else the page follows `quokka serve`.
if (document.querySelector('meta[name="quokka-source"]')?.content === 'wasm') {
  const { connectWasm } = await import('./wasm-source.js');
  source = connectWasm(handlers);
} else {
  source = connectServer(handlers);
}
state.source = source;

let last = performance.now();
function animate(now) {
  state.frameTimes.push(now - last);
  if (state.frameTimes.length > 600) state.frameTimes.shift();
  last = now;
  board.draw();
  requestAnimationFrame(animate);
}
requestAnimationFrame(animate);
