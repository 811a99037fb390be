// Draws the game's widget trees as positioned elements over the board, keyed by widget id,
// so a widget keeps its element (and a pressed button its state) while the game changes it.
import { SPRITES } from './sprites.js';
import { BASE_H, BASE_W, canvasSize, edgeShift, panelPlace, placesOf } from './layout.js';

const DEFAULT_SIZE = 100; // a layout box nobody sized
// A panel's card when the scene gives it no background of its own.
const CARD_PAD = 60;
const ICON_BESIDE = { FlyIcon: -62, RewardIcon: -80 };
// Pictures whose box nobody sized, drawn at their own size (the game registers it for them).
const PICTURE_SIZE = [[/^free_step_card_/, [180, 140]]];
// Panels that hand the player something: always in front, whatever opened under them.
const REWARD_PANEL = /^(Show|Lhj)?RewardPanel$/;
const WALLET_ICON = /^(Coin|Cash)Icon$/;
// How long a click on a button waits for the view to read it (it reads twice a second).
const HOLD_MS = 1500;
function escapeHtml(s) {
  return s.replace(/[&<>"']/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' })[c]);
}

// The game's colour runs as safe markup: the only markup the game writes itself, so every
// other tag (in a player's name) stays text. A closing tag only
// closes a run that is open, so a stray one cannot end the element early.
export function richText(text) {
  let open = 0;
  return escapeHtml(text).replace(/&lt;color=(#[0-9a-fA-F]{3,8})&gt;|&lt;\/color&gt;/g, (tag, colour) => {
    if (colour) {
      open++;
      return `<span style="color:${colour}">`;
    }
    if (open === 0) return tag;
    open--;
    return '</span>';
  }) + '</span>'.repeat(open);
}

function captionOf(node) {
  if (node.t) return node.t;
  for (const c of node.ch || []) {
    const t = captionOf(c);
    if (t) return t;
  }
  return '';
}

// How far up and down a panel's widgets reach, in the panel's units, for a card behind them.
// Its width is the screen's: the page widens buttons past their boxes.
const CARD_W = 1064;
function extentOf(nodes) {
  let y0 = Infinity, y1 = -Infinity;
  const walk = (n, y) => {
    const at = y + (n.y || 0);
    if (n.t || n.img || n.btn !== undefined || n.in !== undefined) {
      const h = Math.min(n.h || 0, 300); // a full-screen box is no widget
      y0 = Math.min(y0, at - h / 2);
      y1 = Math.max(y1, at + h / 2);
    }
    for (const c of n.ch || []) walk(c, at);
  };
  for (const n of nodes) walk(n, 0);
  return y0 < y1 ? { x: 0, y: (y0 + y1) / 2, w: CARD_W - 2 * CARD_PAD, h: y1 - y0 } : null;
}

// Where a title goes on a panel's own card: just inside its top.
function cardTop(panel) {
  const bg = (panel.ch || []).find((c) => c.img && c.img.endsWith('_bg'));
  if (!bg) return 590;
  const own = panel.w > 0 && panel.w < BASE_W ? panel.h : 1300;
  const h = bg.w === DEFAULT_SIZE && bg.h === DEFAULT_SIZE ? own : bg.h;
  return (bg.y || 0) + h / 2 - 64;
}

const hasCard = (panel) => (panel.ch || []).some((c) => c.img && c.img.endsWith('_bg'));
const textsOf = (n, out = []) => {
  if (n.t) out.push(n.t);
  for (const c of n.ch || []) textsOf(c, out);
  return out;
};

export class Panels {
  constructor(root, onTap) {
    this.root = root;
    this.onTap = onTap;
    this.elements = new Map();
    this.places = new Map();
    this.namesKey = null;
    this.canvas = { w: BASE_W, h: BASE_H, scale: 1 };
    this.onRefused = null; // (element) for a click on a button that cannot be used now
    this.held = null; // { el, timer }: a click on a button the game has not named yet
    root.addEventListener('click', (e) => {
      const el = e.target.closest('[data-id]');
      // A button just shown is drawn before the view has read it, and has no id to tap by
      // until then (half a second at most): the click waits for it rather than being lost.
      const unread = el ? null : e.target.closest('.w.btn');
      if (!el && !unread) return;
      if (el?.classList.contains('input')) return;
      e.stopPropagation();
      if (unread) this.hold(unread);
      else this.press(el);
    });
  }

  press(el) {
    if (el.classList.contains('off')) this.onRefused?.(el);
    else this.onTap({ id: el.dataset.id }, el);
  }

  hold(el) {
    this.drop();
    const timer = setTimeout(() => {
      // Never read: the player is told, not left waiting.
      if (this.held?.el !== el) return;
      this.held = null;
      this.onRefused?.(el);
    }, HOLD_MS);
    this.held = { el, timer };
  }

  drop() {
    if (this.held) clearTimeout(this.held.timer);
    this.held = null;
  }

  // The held click, once a scene names its button (or the button it lies on); dropped with a
  // button that went away.
  release() {
    const el = this.held?.el;
    if (!el) return;
    const named = el.closest('[data-id]');
    if (!el.isConnected) this.drop();
    else if (named && !named.classList.contains('input')) {
      this.drop();
      this.press(named);
    }
  }

  // Fits the canvas, widened or lengthened to the stage's shape, to the stage.
  fit(stageWidth, stageHeight) {
    const canvas = canvasSize(stageWidth, stageHeight);
    const changed = canvas.w !== this.canvas.w || canvas.h !== this.canvas.h;
    this.canvas = canvas;
    this.root.style.width = `${canvas.w}px`;
    this.root.style.height = `${canvas.h}px`;
    this.root.style.transform = `scale(${canvas.scale})`;
    if (changed && this.last) this.render(...this.last, true);
    return canvas;
  }

  render(canvases, names, again = false) {
    this.last = [canvases, names];
    const namesKey = JSON.stringify(names);
    if (namesKey !== this.namesKey) {
      this.namesKey = namesKey;
      this.places = placesOf(names);
      again = true;
    }
    if (again) for (const el of this.elements.values()) el._key = null;
    const seen = new Set();
    const list = [...canvases].sort((a, b) => a.order - b.order);
    const roots = list.map((c) => c.root);
    for (const root of roots)
      for (const panel of root.ch || [])
        if (REWARD_PANEL.test(panel.n)) {
          const said = [];
          const walk = (m, inButton) => {
            if (m.t && !inButton) said.push(m.t);
            (m.ch || []).forEach((c) => walk(c, inButton || m.btn !== undefined));
          };
          walk(panel, false);
          if (said.length === 0) {
            const mark = (m) => {
              if (m.pic && m.img && m.btn === undefined) m._say = true;
              (m.ch || []).forEach(mark);
            };
            mark(panel);
          }
        }
    this.sync(this.root, roots, seen, 0, '', null);
    for (const [id, el] of this.elements)
      if (!seen.has(id)) {
        el.remove();
        this.elements.delete(id);
      }
    this.release();
  }

  sync(parentEl, nodes, seen, depth, path, parentSize) {
    let index = 0;
    for (const node of nodes) {
      const nodePath = depth <= 1 ? node.n : `${path}/${node.n}`;
      seen.add(node.i);
      let el = this.elements.get(node.i);
      if (!el) {
        el = document.createElement('div');
        el.dataset.widget = node.i;
        el._kids = document.createElement('div');
        el._kids.className = 'kids';
        el.appendChild(el._kids);
        this.elements.set(node.i, el);
      }
      if (parentEl.children[index] !== el) parentEl.insertBefore(el, parentEl.children[index] || null);
      const size = this.update(el, node, depth, nodePath, parentSize);
      this.sync(el._kids, node.ch || [], seen, depth + 1, nodePath, size);
      index++;
    }
  }

  update(el, n, depth, path, parentSize) {
    const cls = ['w'];
    const isButton = n.btn !== undefined && n.in === undefined;
    const inPanel = depth >= 1 ? panelPlace(path) : null;
    const { at: place, font: fontSize, wrap } = this.places.get(path) || inPanel || {};
    let w = n.w, h = n.h;
    let x = n.x || 0, y = n.y || 0;
    let sx = n.sx, sy = n.sy;
    if (place) {
      const shift = edgeShift(place, this.canvas);
      x += place.x + shift.x;
      y += place.y + shift.y;
      if (place.w !== undefined) {
        w = place.w;
        h = place.h;
      }
      if (place.sx !== undefined) {
        sx = (sx ?? 1) * place.sx;
        sy = (sy ?? 1) * place.sx;
      }
    }
    // A number's icon (a flying "+N", a task's reward) beside it, not over its first digits.
    if (ICON_BESIDE[n.n] !== undefined) {
      x = ICON_BESIDE[n.n];
      w = h = 64;
    }
    // The wallet's icons stand beside their buttons, whatever width the amount gives them.
    if (WALLET_ICON.test(n.n) && parentSize) {
      w = h = 84;
      x = -parentSize[0] / 2 - 52;
    }
    const reward = depth === 1 && REWARD_PANEL.test(n.n);
    // The canvas, and the panels that cover it, take the whole stage.
    if (depth === 0 || (depth === 1 && (n.modal || reward) && w === BASE_W && h === BASE_H)) {
      w = this.canvas.w;
      h = this.canvas.h;
    }
    // A background picture nobody sized fills its box, or makes the panel's card.
    if (n.img && n.img.endsWith('_bg') && w === DEFAULT_SIZE && h === DEFAULT_SIZE) {
      const box = parentSize && parentSize[0] > 0 && parentSize[0] < BASE_W ? parentSize : [940, 1300];
      [w, h] = box;
    }
    if (n.img && w === DEFAULT_SIZE && h === DEFAULT_SIZE)
      for (const [pattern, size] of PICTURE_SIZE) if (pattern.test(n.img)) [w, h] = size;
    // A bar nobody sized is a bar, not a square.
    if (n.fill !== undefined && w === DEFAULT_SIZE && h === DEFAULT_SIZE) {
      w = 120;
      h = 16;
    }
    if (isButton && (w === undefined || (w === DEFAULT_SIZE && h === DEFAULT_SIZE))) {
      const caption = captionOf(n) || n.cap || '';
      const font = fontSize || Math.round((n.fs || 28) * 1.45);
      w = Math.round(Math.max(160, Math.min(900, [...caption].length * font * 0.58 + 60)));
      h = 90;
    }
    // Full-screen panels cover what is under them, as on the phone; a reward is always in front.
    if (depth === 1 && (n.modal || reward)) cls.push(n.ic && n.ic.endsWith('00') ? 'blocker' : 'modal');
    if (reward) cls.push('front');
    let style = '';
    if (w !== undefined) style += `width:${w}px;height:${h}px;`;
    else style += 'width:0;height:0;';
    let tf = `translate(-50%,-50%) translate(${x}px,${-y}px)`;
    if (n.r) tf += ` rotate(${-n.r}deg)`;
    if (sx !== undefined) tf += ` scale(${sx},${sy})`;
    style += `transform:${tf};`;
    if (n.a !== undefined) style += `opacity:${n.a};`;
    if (depth === 0) style += `left:0;top:0;transform:none;`;
    if (n.clip || inPanel?.clip) cls.push('clip');
    if (isButton) {
      cls.push('btn');
      if (!n.btn) cls.push('off');
      if (n.img) cls.push('pic');
      if (n.tg) cls.push('on');
      if (n.id) el.dataset.id = n.id;
    } else if (n.in !== undefined) {
      cls.push('input');
      if (n.id) el.dataset.id = n.id;
    } else delete el.dataset.id;
    if (n.key) el.dataset.key = n.key;
    else delete el.dataset.key;
    el.dataset.name = n.n;
    const className = cls.join(' ');
    if (el.className !== className) el.className = className;
    if (el.getAttribute('style') !== style) el.setAttribute('style', style);
    this.content(el, n, isButton, fontSize, depth === 1 && (n.modal || reward), wrap);
    return w === undefined ? null : [w, h];
  }

  content(el, n, isButton, fontSize, panel, wrap) {
    // Own parts (picture, bar, text, input) come first, child widgets after them.
    // The stream captions every button, from the view or, before the view has read it, by its name.
    const caption = isButton && !captionOf(n) ? n.cap || '' : '';
    // A panel's title, unless one of its own texts already says it.
    const title = panel && n.title && !textsOf(n).includes(n.title) ? n.title : '';
    const card = panel && !hasCard(n) ? extentOf(n.ch || []) : null;
    const key = JSON.stringify([n.img, n.fill, n.ic, n.t, n.plain, n.fs, n.tc, n.in, n.btn, isButton, caption, n.lbl, n.key,
      title, card, n._say && n.pic, wrap]);
    if (el._key === key) return;
    el._key = key;
    for (const part of [...el.querySelectorAll(':scope > .img, :scope > .bar, :scope > .txt, :scope > .lbl, :scope > .key, :scope > .card, :scope > .title, :scope > .say')])
      part.remove();
    const parts = [], over = [];
    if (card) {
      // Settings, tasks and the rating question have buttons and no card of their own.
      const c = document.createElement('div');
      c.className = 'card';
      const w = card.w + 2 * CARD_PAD, h = card.h + 2 * CARD_PAD + (title ? 110 : 0);
      const lift = title ? 55 : 0;
      c.style.cssText = `width:${w}px;height:${h}px;transform:translate(-50%,-50%) translate(${card.x}px,${-card.y - lift}px)`;
      parts.push(c);
      card.top = card.y + card.h / 2 + CARD_PAD + lift;
    }
    if (title) {
      const t = document.createElement('div');
      t.className = 'title';
      const top = card ? card.top : cardTop(n);
      t.style.transform = `translate(-50%,-50%) translate(0px,${-top}px)`;
      t.textContent = title;
      over.push(t);
    }
    if (n.img !== undefined) {
      if (n.fill !== undefined) {
        const bar = document.createElement('div');
        bar.className = 'bar';
        const inner = document.createElement('div');
        inner.style.width = `${Math.max(0, Math.min(1, n.fill)) * 100}%`;
        bar.appendChild(inner);
        parts.push(bar);
      } else if (n.img) {
        const img = document.createElement('div');
        img.className = 'img';
        if (SPRITES.has(n.img)) img.style.backgroundImage = `url(img/${n.img}.svg)`;
        else {
          img.classList.add('tile');
          img.textContent = n.img.replace(/_/g, ' ');
        }
        parts.push(img);
        // A prize with no words of its own (a windfall, a fever prize) is said under its picture.
        if (n._say && n.pic) {
          const say = document.createElement('div');
          say.className = 'say';
          say.textContent = n.pic;
          parts.push(say);
        }
      } else if (!isButton && n.ic) {
        const fillBox = document.createElement('div');
        fillBox.className = 'img';
        fillBox.style.background = n.ic;
        parts.push(fillBox);
      }
    }
    if (n.t || caption) {
      const t = document.createElement('div');
      t.className = 'txt';
      t.style.fontSize = `${fontSize || Math.round((n.fs || 28) * (caption ? 1.45 : 1.5))}px`;
      if (n.tc) t.style.color = n.tc;
      if (wrap) {
        t.style.width = `${wrap}px`;
        t.style.lineHeight = '1';
        t.style.overflowWrap = 'anywhere';
      }
      // A text the stream marks plain (a player's name) has no markup at all.
      if (n.plain) t.textContent = n.t || caption;
      else t.innerHTML = richText(n.t || caption);
      parts.push(t);
      // What a bare number counts ("Balls" over the step count).
      if (n.lbl && !isButton) {
        const l = document.createElement('div');
        l.className = 'lbl';
        l.textContent = n.lbl;
        parts.push(l);
      }
    }
    // The key that taps it, for play on a keyboard (shown where there is one).
    if (n.key && (isButton || n.in !== undefined)) {
      const k = document.createElement('div');
      k.className = 'key';
      k.textContent = n.key;
      over.push(k);
    }
    let input = el.querySelector(':scope > input');
    if (n.in !== undefined) {
      if (!input) {
        input = document.createElement('input');
        input.addEventListener('keydown', (e) => {
          if (e.key === 'Enter') input.blur();
          if (e.key === 'Escape') {
            input.value = input.dataset.was ?? input.value;
            input.blur();
          }
          e.stopPropagation(); // typing is not play
        });
        input.addEventListener('focus', () => { input.dataset.was = input.value; });
        input.addEventListener('change', () => this.onTap({ id: el.dataset.id, text: input.value }, el));
        el.insertBefore(input, el._kids);
      }
      if (n.lim) input.maxLength = n.lim;
      if (document.activeElement !== input) input.value = n.in;
      input.disabled = !n.btn;
    } else if (input) input.remove();
    for (const part of parts) el.insertBefore(part, input && input.parentNode === el ? input : el._kids);
    for (const part of over) el.appendChild(part);
  }
}
