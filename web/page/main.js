// The page of the game: follows the game's state, draws it, and sends taps.
import { Board } from './board.js';
import { Panels } from './panels.js';
import { Audio } from './audio.js';
import { connectServer } from './connection.js';
import { Words } from './words.js';
import { asksToTurn, boardArea, stageSize } from './layout.js';
import { connectWasm } from './wasm-source.js';

const frame = document.getElementById('frame');
const stage = document.getElementById('stage');
const soundHint = document.getElementById('sound-hint');
const loading = document.getElementById('splash');
const lost = document.getElementById('lost');
const lostText = document.getElementById('status');
const muteButton = document.getElementById('mute');
const board = new Board(document.getElementById('board'));
const audio = new Audio();
const words = new Words();
words.apply(document);

// What the page's tests and benchmark read.
const state = {
  scene: null, board: null, boards: 0, scenes: 0, frameTimes: [], taps: [], audio, words, status: 'connecting',
  get ballsDrawn() { return board.ballsDrawn; },
};
window.quokka = state;
state.boardView = board;

let toastTimer = null;
function showToast(text, link) {
  const toast = document.getElementById('toast');
  const key = `${text}\n${link || ''}`;
  if (toast.dataset.key === key && toast.classList.contains('on')) return;
  toast.dataset.key = key;
  toast.textContent = text;
  if (link) {
    const a = document.createElement('a');
    a.href = link;
    a.target = '_blank';
    a.rel = 'noopener noreferrer';
    a.textContent = link;
    toast.append(' ', a);
  }
  toast.classList.add('on');
  clearTimeout(toastTimer);
  toastTimer = setTimeout(() => toast.classList.remove('on'), link ? 6000 : 3000);
}

// A widget of the current scene by id, and the front panel's widgets.
function findWidget(pred) {
  let found = null;
  const walk = (n) => {
    if (found) return;
    if (pred(n)) found = n;
    else (n.ch || []).forEach(walk);
  };
  for (const c of state.scene?.canvases || []) walk(c.root);
  return found;
}

const dropId = () => state.scene?.names?.drop;
const stepsLeft = () => {
  const steps = findWidget((n) => n.id === state.scene?.names?.steps);
  return steps ? Number(steps.t) : NaN;
};

// What a refused tap tells the player.
function refused(request, status) {
  if (status === 0 || status === 504) showToast(words.get('lost'));
  else if (request.id === dropId() && stepsLeft() === 0) showToast(words.get('noBalls'));
  else if (status === 409) showToast(words.get('notNow'));
  else if (status === 503 || status === 429) showToast(words.get('busy'));
  else showToast(words.get('failed'));
}

let lastTapAt = -Infinity;
let source = null;
async function tap(request) {
  audio.unlock();
  soundHint.classList.add('off');
  lastTapAt = performance.now();
  const { status } = source ? await source.tap(request) : { status: 0 };
  state.taps.push({ ...request, status });
  if (status < 200 || status > 299) refused(request, status);
  return status;
}
state.tap = tap;

const panels = new Panels(document.getElementById('ui'), (request) => tap(request));
panels.onRefused = (el) => refused({ id: el.dataset.id }, 409);

stage.addEventListener('pointerdown', () => {
  audio.unlock();
  audio.claim();
  soundHint.classList.add('off');
});

// Mute, kept in this browser; the game's own sound setting stays as the player set it.
const MUTE_STORE = 'quokka-muted';
function showMute() {
  const muted = audio.silenced.muted;
  // Drawn, not an emoji: not every system has a font with the speaker in it.
  muteButton.innerHTML = `<svg viewBox="0 0 24 24" width="60%" height="60%" aria-hidden="true"><path fill="currentColor" d="M3 9h4l5-4v14l-5-4H3z"/>${
    muted ? '<path stroke="currentColor" stroke-width="2" d="M16 9l6 6M22 9l-6 6"/>'
      : '<path fill="none" stroke="currentColor" stroke-width="2" d="M15.5 8.5a5 5 0 0 1 0 7M18.5 5.5a9 9 0 0 1 0 13"/>'}</svg>`;
  muteButton.classList.toggle('off', muted);
  muteButton.title = words.get(muted ? 'soundOff' : 'soundOn');
  muteButton.setAttribute('aria-label', muteButton.title);
  muteButton.setAttribute('aria-pressed', String(muted));
}
try {
  audio.silence('muted', localStorage.getItem(MUTE_STORE) === '1');
} catch {}
showMute();
muteButton.addEventListener('click', (e) => {
  e.stopPropagation();
  audio.unlock();
  audio.claim(); // the player is at this tab
  audio.silence('muted', !audio.silenced.muted);
  try {
    localStorage.setItem(MUTE_STORE, audio.silenced.muted ? '1' : '0');
  } catch {}
  showMute();
});

// Only the tab in sight plays: a hidden one is silent, and the one shown takes the sound.
document.addEventListener('visibilitychange', () => {
  audio.silence('hidden', document.hidden);
  if (!document.hidden) audio.claim();
});
audio.silence('hidden', document.hidden);

function layout() {
  const f = frame.getBoundingClientRect();
  const touch = window.matchMedia('(pointer: coarse)').matches || navigator.maxTouchPoints > 0;
  document.getElementById('turn').classList.toggle('on', asksToTurn(window.innerWidth, window.innerHeight, touch));
  const { w, h } = stageSize(Math.max(1, Math.round(f.width)), Math.max(1, Math.round(f.height)));
  stage.style.width = `${w}px`;
  stage.style.height = `${h}px`;
  const canvas = panels.fit(w, h);
  stage.style.setProperty('--s', String(canvas.scale));
  board.resize(w, h, window.devicePixelRatio || 1);
  const area = boardArea(canvas);
  board.setArea({ x: area.x * canvas.scale, y: area.y * canvas.scale, w: area.w * canvas.scale, h: area.h * canvas.scale });
}
new ResizeObserver(layout).observe(frame);
window.addEventListener('resize', layout); // a new pixel ratio resizes nothing
layout();

// The board's box and every control's on the page (CSS pixels, the window's), as laid out now:
// controls are what the main screen shows over the board, not the panels that cover it.
state.layout = () => {
  const offset = stage.getBoundingClientRect();
  const b = board.bounds();
  const controls = [];
  const parts = '.w.btn, .w.input, .w > .txt, .w > .bar, .w > .img, .w > .lbl';
  for (const el of document.querySelectorAll(`#ui ${parts}`)) {
    if (el.closest('.modal, .blocker, .front, [data-name=FlyLayer]')) continue;
    let r = el.getBoundingClientRect();
    // What a clipping window (a reel) shows of it.
    const clip = el.parentElement?.closest('.clip');
    if (clip) {
      const c = clip.getBoundingClientRect();
      const x = Math.max(r.x, c.x), y = Math.max(r.y, c.y);
      r = { x, y, width: Math.min(r.right, c.right) - x, height: Math.min(r.bottom, c.bottom) - y };
    }
    if (r.width < 1 || r.height < 1 || getComputedStyle(el).visibility === 'hidden') continue;
    const owner = el.closest('[data-name]');
    controls.push({ name: owner?.dataset.name, x: r.x, y: r.y, w: r.width, h: r.height });
  }
  const m = muteButton.getBoundingClientRect();
  controls.push({ name: 'mute', x: m.x, y: m.y, w: m.width, h: m.height });
  return {
    stage: { x: offset.x, y: offset.y, w: offset.width, h: offset.height },
    board: { x: offset.x + b.x, y: offset.y + b.y, w: b.w, h: b.h },
    controls,
  };
};

// The panel in front that takes taps: a reward first, else the last modal panel opened.
function frontPanel() {
  const tops = [...(state.scene?.canvases || [])].sort((a, b) => a.order - b.order).flatMap((c) => c.root.ch || []);
  return tops.filter((p) => /^(Show|Lhj)?RewardPanel$/.test(p.n) && (p.ch || []).length).at(-1) || tops.filter((p) => p.modal).at(-1) || null;
}

function tappable(n) {
  return n.id && n.tap === 1;
}

// Keyboard play: the keys shown on the buttons, Space drops, Esc closes the panel in front.
document.addEventListener('keydown', (e) => {
  if (e.ctrlKey || e.altKey || e.metaKey || e.repeat) return;
  if (e.target instanceof HTMLInputElement || !state.scene) return;
  if (e.key === ' ' || e.key === 'Spacebar') {
    e.preventDefault();
    // The game judges the tap: what the page last heard of the view may be a moment old.
    const drop = findWidget((n) => n.id && n.id === dropId());
    if (drop && drop.btn) tap({ id: drop.id });
    else refused({ id: dropId() }, 409);
    return;
  }
  if (e.key === 'Escape') {
    const panel = frontPanel();
    if (!panel) return;
    let close = null;
    const walk = (n) => {
      if (!close && tappable(n) && /^(Close|NoBtn$|BackBtn$)/.test(n.n)) close = n;
      (n.ch || []).forEach(walk);
    };
    walk(panel);
    if (close) {
      e.preventDefault();
      tap({ id: close.id });
    }
    return;
  }
  if (e.key.length !== 1) return;
  const key = e.key.toLowerCase();
  const inFront = (pred) => {
    const panel = frontPanel();
    let found = null;
    const walk = (n) => {
      if (!found && pred(n)) found = n;
      (n.ch || []).forEach(walk);
    };
    if (panel) walk(panel);
    return found;
  };
  const keyed = (n) => n.key === key && n.id;
  const target = findWidget((n) => keyed(n) && (tappable(n) || n.in !== undefined)) || inFront(keyed);
  if (!target) return;
  e.preventDefault();
  if (target.in !== undefined) document.querySelector(`[data-id="${CSS.escape(target.id)}"] > input`)?.focus();
  else tap({ id: target.id });
});

// An address the game opened for this tab's tap (a reload sees the last scene again): in a new
// tab, or, where the browser blocks that, a link to open.
function openAddress(url) {
  let safe = null;
  try {
    // The contact address comes bare.
    const u = new URL(/^[^\s:/@]+@[^\s:/@]+$/.test(url) ? `mailto:${url}` : url);
    if (['http:', 'https:', 'mailto:'].includes(u.protocol)) safe = u.href;
  } catch {}
  if (!safe) return;
  const w = performance.now() - lastTapAt < 4000 ? window.open(safe, '_blank') : null;
  if (w) {
    w.opener = null;
    showToast(words.get('openedTab'), safe);
  } else showToast(words.get('openLink'), safe);
}

let firstBoard = false;
function showLoaded() {
  if (state.scene && firstBoard) loading.classList.remove('on');
}
let lostDetail = null;
const showLost = () => { lostText.textContent = lostDetail || words.get('lost'); };

const handlers = {
  scene(scene) {
    state.scene = scene;
    state.scenes++;
    if (words.take(scene.words)) {
      words.apply(document);
      showMute();
      showLost();
    }
    board.setScene(scene);
    panels.render(scene.canvases, scene.names);
    stage.classList.toggle('fever', !!scene.fever);
    // A scene without the board (the lucky spin) gets a backdrop of its own, not the last board.
    stage.classList.toggle('noboard', !scene.holes);
    document.getElementById('video').classList.toggle('on', !!scene.video);
    if (scene.video) document.getElementById('video-left').textContent = words.get('videoLeft', scene.video.left);
    if (scene.opened) openAddress(scene.opened[scene.opened.length - 1]);
    audio.setMusic(scene.music);
    showLoaded();
  },
  board(frame) {
    state.board = frame;
    state.boards++;
    board.push(frame);
    if (!firstBoard) {
      firstBoard = true;
      showLoaded();
    }
  },
  sound(names) {
    audio.play(names);
  },
  // 'connecting' (detail: text, or {loaded, total} while the game loads), 'live', 'lost'.
  status(kind, detail) {
    state.status = { kind, detail };
    // A source may say why (the game open in another tab); else the page's own word.
    if (kind === 'lost') lostDetail = typeof detail === 'string' ? detail : null;
    showLost();
    lost.classList.toggle('on', kind === 'lost' && !loading.classList.contains('on'));
    if (kind === 'connecting') {
      const bar = loading.querySelector('.progress');
      const text = loading.querySelector('#loading-text'); // kept apart from the page in the WebAssembly build
      if (detail && typeof detail === 'object' && detail.total > 0) {
        bar.classList.remove('unknown');
        bar.firstElementChild.style.width = `${Math.min(100, (100 * detail.loaded) / detail.total)}%`;
        text.textContent = words.get('loading');
      } else if (typeof detail === 'string') text.textContent = detail;
    }
  },
};
// The game built as WebAssembly runs inside the page, with its own loading screen; else the
// page follows `quokka serve`.
const wasm = document.querySelector('meta[name="quokka-source"]')?.content === 'wasm';
if (wasm) {
  loading.classList.remove('on');
  loading.remove();
}
source = wasm ? connectWasm(handlers) : connectServer(handlers);
state.source = source;

let last = performance.now();
function animate(now) {
  state.frameTimes.push(now - last);
  if (state.frameTimes.length > 600) state.frameTimes.shift();
  last = now;
  if (!stage.classList.contains('noboard')) board.draw();
  requestAnimationFrame(animate);
}
requestAnimationFrame(animate);
