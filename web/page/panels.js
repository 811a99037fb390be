// Draws the game's widget trees as positioned elements over the board, keyed by widget id,
// so a widget keeps its element (and a pressed button its state) while the game changes it.
import { SPRITES } from './sprites.js';
import { placesOf } from './layout.js';

const CANVAS_W = 1080;
const CANVAS_H = 1920;
const DEFAULT_SIZE = 100; // a layout box nobody sized

function escapeHtml(s) {
  return s.replace(/[&<>"']/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' })[c]);
}

// The game's rich-text tags (<color=#..>, <b>, <i>, <size=..>) as safe markup.
export function richText(text) {
  let html = escapeHtml(text);
  html = html.replace(/&lt;color=(#[0-9a-fA-F]{3,8}|[a-z]+)&gt;/g, '<span style="color:$1">')
    .replace(/&lt;size=(\d{1,3})&gt;/g, '<span style="font-size:$1px">')
    .replace(/&lt;\/(color|size)&gt;/g, '</span>')
    .replace(/&lt;(\/?)(b|i)&gt;/g, '<$1$2>');
  return html;
}

function captionOf(node) {
  if (node.t) return node.t;
  for (const c of node.ch || []) {
    const t = captionOf(c);
    if (t) return t;
  }
  return '';
}

export class Panels {
  constructor(root, onTap) {
    this.root = root;
    this.onTap = onTap;
    this.elements = new Map();
    this.places = new Map();
    this.namesKey = null;
    root.addEventListener('click', (e) => {
      const el = e.target.closest('[data-id]');
      if (!el || el.classList.contains('off') || el.classList.contains('input')) return;
      e.stopPropagation();
      this.onTap({ id: el.dataset.id }, el);
    });
  }

  // Fits the 1080 by 1920 canvas to the stage.
  fit(stageWidth, stageHeight) {
    const s = Math.min(stageWidth / CANVAS_W, stageHeight / CANVAS_H);
    this.root.style.transform = `scale(${s})`;
  }

  render(canvases, names) {
    const namesKey = JSON.stringify(names);
    if (namesKey !== this.namesKey) {
      this.namesKey = namesKey;
      this.places = placesOf(names);
    }
    const seen = new Set();
    const list = [...canvases].sort((a, b) => a.order - b.order);
    const roots = list.map((c) => c.root);
    this.sync(this.root, roots, seen, 0, '', null);
    for (const [id, el] of this.elements)
      if (!seen.has(id)) {
        el.remove();
        this.elements.delete(id);
      }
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
    const { at: place, font: fontSize } = this.places.get(path) || {};
    let w = n.w, h = n.h;
    let x = n.x || 0, y = n.y || 0;
    if (place) {
      x += place.x;
      y += place.y;
      if (place.w !== undefined) {
        w = place.w;
        h = place.h;
      }
    }
    if (depth === 0) {
      w = CANVAS_W;
      h = CANVAS_H;
    }
    // A background picture nobody sized fills its box, or makes the panel's card.
    if (n.img && n.img.endsWith('_bg') && w === DEFAULT_SIZE && h === DEFAULT_SIZE) {
      const box = parentSize && parentSize[0] > 0 && parentSize[0] < CANVAS_W ? parentSize : [940, 1300];
      [w, h] = box;
    }
    if (isButton && (w === undefined || (w === DEFAULT_SIZE && h === DEFAULT_SIZE))) {
      const caption = captionOf(n) || n.cap || '';
      const font = fontSize || Math.round((n.fs || 28) * 1.45);
      w = Math.round(Math.max(160, Math.min(900, [...caption].length * font * 0.58 + 60)));
      h = 90;
    }
    // Full-screen panels cover what is under them, as on the phone.
    if (depth === 1 && n.modal) cls.push(n.ic && n.ic.endsWith('00') ? 'blocker' : 'modal');
    let style = '';
    if (w !== undefined) style += `width:${w}px;height:${h}px;`;
    else style += 'width:0;height:0;';
    let tf = `translate(-50%,-50%) translate(${x}px,${-y}px)`;
    if (n.r) tf += ` rotate(${-n.r}deg)`;
    if (n.sx !== undefined) tf += ` scale(${n.sx},${n.sy})`;
    style += `transform:${tf};`;
    if (n.a !== undefined) style += `opacity:${n.a};`;
    if (depth === 0) style += `left:0;top:0;transform:none;`;
    if (n.clip) cls.push('clip');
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
    if (n.key) el.title = `key ${n.key}`;
    el.dataset.name = n.n;
    const className = cls.join(' ');
    if (el.className !== className) el.className = className;
    if (el.getAttribute('style') !== style) el.setAttribute('style', style);
    this.content(el, n, isButton, fontSize);
    return w === undefined ? null : [w, h];
  }

  content(el, n, isButton, fontSize) {
    // Own parts (picture, bar, text, input) come first, child widgets after them.
    // The stream captions every button, from the view or, before the view has read it, by its name.
    const caption = isButton && !captionOf(n) ? n.cap || '' : '';
    const key = JSON.stringify([n.img, n.fill, n.ic, n.t, n.fs, n.tc, n.in, n.btn, isButton, caption, n.lbl]);
    if (el._key === key) return;
    el._key = key;
    for (const part of [...el.querySelectorAll(':scope > .img, :scope > .bar, :scope > .txt, :scope > .lbl')]) part.remove();
    const parts = [];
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
      t.innerHTML = richText(n.t || caption);
      parts.push(t);
      // What a bare number counts ("Balls" over the step count).
      if (n.lbl && !isButton) {
        const l = document.createElement('div');
        l.className = 'lbl';
        l.textContent = n.lbl;
        parts.push(l);
      }
    }
    let input = el.querySelector(':scope > input');
    if (n.in !== undefined) {
      if (!input) {
        input = document.createElement('input');
        input.addEventListener('keydown', (e) => {
          if (e.key === 'Enter') input.blur();
        });
        input.addEventListener('change', () => this.onTap({ id: el.dataset.id, text: input.value }, el));
        el.insertBefore(input, el._kids);
      }
      if (n.lim) input.maxLength = n.lim;
      if (document.activeElement !== input) input.value = n.in;
      input.disabled = !n.btn;
    } else if (input) input.remove();
    for (const part of parts) el.insertBefore(part, el._kids);
  }
}
