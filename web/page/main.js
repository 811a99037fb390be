// The page of `quokka serve`: follows the game's state stream, draws it, and sends taps.
import { Board } from './board.js';
import { Panels } from './panels.js';
import { Audio } from './audio.js';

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
  const res = await fetch('api/tap', {
    method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(request),
  });
  state.taps.push({ ...request, status: res.status });
  if (!res.ok) statusLine.textContent = `tap refused (${res.status})`;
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

function connect() {
  const stream = new EventSource('api/stream');
  stream.addEventListener('open', () => { statusLine.textContent = 'live'; });
  stream.addEventListener('error', () => { statusLine.textContent = 'reconnecting…'; });
  stream.addEventListener('scene', (e) => {
    const scene = JSON.parse(e.data);
    state.scene = scene;
    state.scenes++;
    board.setScene(scene);
    panels.render(scene.canvases, scene.names);
    stage.classList.toggle('fever', !!scene.fever);
    document.getElementById('video').classList.toggle('on', !!scene.video);
    if (scene.video) document.getElementById('video-left').textContent = `${scene.video.left} s`;
    if (scene.opened) showToast(`opened ${scene.opened[scene.opened.length - 1]}`);
    audio.setMusic(scene.music);
  });
  stream.addEventListener('sound', (e) => audio.play(JSON.parse(e.data)));
  stream.addEventListener('message', (e) => {
    const frame = JSON.parse(e.data);
    state.board = frame;
    state.boards++;
    board.push(frame);
  });
}
connect();

let last = performance.now();
function animate(now) {
  state.frameTimes.push(now - last);
  if (state.frameTimes.length > 600) state.frameTimes.shift();
  last = now;
  board.draw();
  requestAnimationFrame(animate);
}
requestAnimationFrame(animate);
