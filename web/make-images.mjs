// Draws the page's pictures (our own, made for this game) as SVG files in page/img,
// and lists their names in page/sprites.js. Run with `node make-images.mjs` after a change.
import { mkdirSync, writeFileSync } from 'node:fs';

const out = new URL('./page/img/', import.meta.url);
mkdirSync(out, { recursive: true });
const images = {};
const svg = (w, h, body) => `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 ${w} ${h}" width="${w}" height="${h}">${body}</svg>\n`;
const text = (x, y, size, fill, s, extra = '') =>
  `<text x="${x}" y="${y}" font-family="DejaVu Sans, Arial, sans-serif" font-weight="bold" font-size="${size}" fill="${fill}" text-anchor="middle" dominant-baseline="central" ${extra}>${s}</text>`;
const grad = (id, a, b) => `<defs><linearGradient id="${id}" x1="0" y1="0" x2="0" y2="1"><stop offset="0" stop-color="${a}"/><stop offset="1" stop-color="${b}"/></linearGradient></defs>`;
const star = (cx, cy, r, fill, stroke = '#7a4a00') => {
  const pts = [];
  for (let i = 0; i < 10; i++) {
    const a = (Math.PI / 5) * i - Math.PI / 2, rr = i % 2 ? r * 0.45 : r;
    pts.push(`${(cx + rr * Math.cos(a)).toFixed(1)},${(cy + rr * Math.sin(a)).toFixed(1)}`);
  }
  return `<polygon points="${pts.join(' ')}" fill="${fill}" stroke="${stroke}" stroke-width="4" stroke-linejoin="round"/>`;
};

const coin = (size = 100) => svg(100, 100, grad('g', '#ffe680', '#f0a500') +
  `<circle cx="50" cy="50" r="46" fill="url(#g)" stroke="#a86b00" stroke-width="5"/><circle cx="50" cy="50" r="34" fill="none" stroke="#fff3" stroke-width="4"/>` +
  star(50, 52, 24, '#fff2b0', '#b07800'));
const cash = () => svg(140, 90, grad('g', '#7be495', '#1f9d48') +
  `<rect x="5" y="10" width="130" height="70" rx="10" fill="url(#g)" stroke="#0f6b2c" stroke-width="5"/><circle cx="70" cy="45" r="22" fill="#ffffff33" stroke="#0f6b2c" stroke-width="3"/>` +
  text(70, 46, 32, '#0f5224', '$'));
images.icon_coin = coin();
images.icon_cash = cash();
images.reward_coins = coin();
images.reward_cash = cash();
images.reward_cash_balls = svg(120, 100, `<circle cx="40" cy="60" r="30" fill="#33cc55" stroke="#0f6b2c" stroke-width="5"/><circle cx="80" cy="50" r="30" fill="#3fdc66" stroke="#0f6b2c" stroke-width="5"/>` + text(80, 51, 30, '#0f5224', '$'));
images.reward_other = svg(100, 100, grad('g', '#ff9de2', '#c03fa0') + `<rect x="12" y="35" width="76" height="55" rx="6" fill="url(#g)" stroke="#6b1a58" stroke-width="5"/><rect x="6" y="24" width="88" height="18" rx="5" fill="#ffd84a" stroke="#6b1a58" stroke-width="4"/><rect x="44" y="24" width="12" height="66" fill="#ffd84a"/>`);

// The main slot machine's ten icons.
const icons = [
  ['#ff4d6d', `<circle cx="38" cy="66" r="20" fill="#e0103a"/><circle cx="66" cy="70" r="20" fill="#ff2d55"/><path d="M38 46 Q50 12 74 18 M66 50 Q60 26 74 18" stroke="#2f8f2f" stroke-width="6" fill="none"/>`],
  ['#ffe14d', `<ellipse cx="50" cy="54" rx="36" ry="26" fill="#ffe033" stroke="#b08a00" stroke-width="5"/>`],
  ['#ffb347', `<path d="M50 14 C28 14 26 40 24 64 L16 74 L84 74 L76 64 C74 40 72 14 50 14 Z" fill="#ffc629" stroke="#9a6400" stroke-width="5"/><circle cx="50" cy="82" r="8" fill="#9a6400"/>`],
  ['#ff5e3a', text(50, 54, 78, '#e8202a', '7', 'stroke="#7a0010" stroke-width="4"')],
  ['#9aa5b1', `<rect x="10" y="34" width="80" height="34" rx="6" fill="#2b2b40" stroke="#ffd84a" stroke-width="4"/>` + text(50, 52, 26, '#ffd84a', 'BAR')],
  ['#5ad1ff', `<polygon points="50,12 86,40 50,90 14,40" fill="#6fe3ff" stroke="#1a6f9a" stroke-width="5"/><polyline points="14,40 86,40" stroke="#1a6f9a" stroke-width="4"/>`],
  ['#ffd84a', star(50, 52, 40, '#ffd84a')],
  ['#3fcf6a', `<circle cx="36" cy="40" r="16" fill="#2fbf5a"/><circle cx="64" cy="40" r="16" fill="#2fbf5a"/><circle cx="36" cy="64" r="16" fill="#2fbf5a"/><circle cx="64" cy="64" r="16" fill="#2fbf5a"/><path d="M50 60 L58 92" stroke="#1f7a3a" stroke-width="6"/>`],
  ['#ffc21a', `<circle cx="50" cy="50" r="38" fill="#ffc21a" stroke="#a86b00" stroke-width="5"/>` + text(50, 52, 40, '#8a5500', '$')],
  ['#c69c6d', `<ellipse cx="50" cy="56" rx="32" ry="30" fill="#b98555" stroke="#5a3a1a" stroke-width="4"/><circle cx="24" cy="30" r="12" fill="#b98555" stroke="#5a3a1a" stroke-width="4"/><circle cx="76" cy="30" r="12" fill="#b98555" stroke="#5a3a1a" stroke-width="4"/><circle cx="40" cy="52" r="5"/><circle cx="60" cy="52" r="5"/><ellipse cx="50" cy="66" rx="8" ry="5" fill="#3a2410"/>`],
];
icons.forEach(([bg, body], i) => {
  images[`slot_icon_${i}`] = svg(100, 100, `<rect x="3" y="3" width="94" height="94" rx="18" fill="#fff" stroke="${bg}" stroke-width="6"/>${body}`);
});

// Lucky-spin products and their gift pictures.
const products = ['#FFD700', '#FF7F27', '#3FA9F5', '#22B14C', '#A349A4', '#ED1C24', '#00A2E8', '#B5E61D', '#FF6FB5'];
const shapes = [
  `<rect x="32" y="14" width="36" height="72" rx="7" fill="#333" stroke="#111" stroke-width="4"/><rect x="36" y="22" width="28" height="52" fill="#7fd3ff"/>`,
  `<path d="M22 60 A28 28 0 0 1 78 60" fill="none" stroke="#333" stroke-width="8"/><rect x="14" y="56" width="16" height="26" rx="5" fill="#333"/><rect x="70" y="56" width="16" height="26" rx="5" fill="#333"/>`,
  `<circle cx="50" cy="50" r="24" fill="#fff" stroke="#333" stroke-width="6"/><rect x="42" y="12" width="16" height="14" fill="#333"/><rect x="42" y="74" width="16" height="14" fill="#333"/><path d="M50 50 L50 36 M50 50 L60 56" stroke="#333" stroke-width="4"/>`,
  `<rect x="18" y="18" width="64" height="64" rx="8" fill="#333"/><rect x="24" y="24" width="52" height="48" fill="#9fe8ff"/>`,
  `<rect x="16" y="32" width="68" height="46" rx="8" fill="#333"/><circle cx="50" cy="55" r="15" fill="#7fd3ff" stroke="#eee" stroke-width="4"/><rect x="26" y="24" width="18" height="10" fill="#333"/>`,
  `<rect x="14" y="34" width="72" height="38" rx="18" fill="#333"/><circle cx="32" cy="53" r="6" fill="#eee"/><circle cx="68" cy="50" r="4" fill="#f55"/><circle cx="74" cy="57" r="4" fill="#5c5"/>`,
  `<rect x="14" y="28" width="72" height="46" rx="7" fill="#fff" stroke="#333" stroke-width="4"/><rect x="14" y="38" width="72" height="9" fill="#333"/>`,
  `<rect x="30" y="14" width="40" height="72" rx="10" fill="#333"/><circle cx="50" cy="58" r="15" fill="#777" stroke="#eee" stroke-width="3"/><circle cx="50" cy="30" r="7" fill="#777"/>`,
  `<rect x="20" y="24" width="60" height="40" rx="4" fill="#333"/><rect x="24" y="28" width="52" height="32" fill="#9fe8ff"/><rect x="10" y="66" width="80" height="8" rx="3" fill="#555"/>`,
];
products.forEach((color, i) => {
  images[`product_${i + 1}`] = svg(100, 100, `<circle cx="50" cy="50" r="46" fill="${color}"/>${shapes[i]}`);
  images[`gift_${i + 1}`] = svg(100, 100, `<rect x="10" y="10" width="80" height="80" rx="14" fill="${color}" opacity="0.9"/><g transform="translate(15 15) scale(0.7)">${shapes[i]}</g>`);
});

images.star_on = svg(100, 100, star(50, 52, 44, '#ffd84a'));
images.wheel_highlight = svg(100, 100, `<circle cx="50" cy="50" r="44" fill="none" stroke="#ffe14d" stroke-width="8"/>`);
images.wheel_luck_highlight = svg(100, 100, `<circle cx="50" cy="50" r="44" fill="none" stroke="#ff4db8" stroke-width="8" stroke-dasharray="10 6"/>`);
images.language_mark = svg(100, 100, `<circle cx="50" cy="50" r="40" fill="#2fbf5a"/><polyline points="30,52 45,66 72,36" fill="none" stroke="#fff" stroke-width="10" stroke-linecap="round"/>`);
images.language_item_on = svg(400, 100, `<rect x="4" y="4" width="392" height="92" rx="46" fill="#ffb347" stroke="#a94f00" stroke-width="6"/>`);
images.language_item_off = svg(400, 100, `<rect x="4" y="4" width="392" height="92" rx="46" fill="#ffffff30" stroke="#ffffff80" stroke-width="4"/>`);
images.progress_bar_fill = svg(300, 30, grad('g', '#ffe067', '#f59e0b') + `<rect width="300" height="30" rx="15" fill="url(#g)"/>`);

// The free-step slot's cards: the balls each is worth, in English and Portuguese.
const steps = [10, 20, 30, 50, 80, 100];
for (const [lang, word] of [['en', 'balls'], ['pt', 'bolas']])
  steps.forEach((n, i) => {
    images[`free_step_card_${lang}_${i}`] = svg(180, 140, grad('g', '#fff7d6', '#ffd36b') +
      `<rect x="4" y="4" width="172" height="132" rx="16" fill="url(#g)" stroke="#c97a00" stroke-width="6"/>` +
      text(90, 58, 52, '#c0392b', `+${n}`) + text(90, 104, 28, '#7a4a00', word));
  });

const panel = (a, b) => svg(940, 1300, grad('g', a, b) + `<rect x="6" y="6" width="928" height="1288" rx="48" fill="url(#g)" stroke="#ffd84a" stroke-width="10"/>`);
images.reward_panel_bg = panel('#6a3fc0', '#3a1f7a');
images.slot_chance_panel_bg = panel('#c03f8a', '#5a1f4a');
images.free_step_panel_bg = panel('#3f7ac0', '#1f3a7a');
images.cash_out_panel_bg = panel('#2f9d58', '#175a30');
images.redeem_panel_bg = panel('#c07a3f', '#6a3a14');
images.system_box_bg = svg(800, 600, grad('g', '#4a3a8a', '#2a1f5a') + `<rect x="6" y="6" width="788" height="588" rx="40" fill="url(#g)" stroke="#fff" stroke-width="8"/>`);
images.free_step_result_bg = svg(700, 600, grad('g', '#ffcf4a', '#ff8a1a') + `<rect x="6" y="6" width="688" height="588" rx="40" fill="url(#g)" stroke="#fff" stroke-width="8"/>`);

for (const [name, body] of Object.entries(images)) writeFileSync(new URL(`${name}.svg`, out), body);
writeFileSync(new URL('./page/sprites.js', import.meta.url),
  `// Written by make-images.mjs: the pictures the page has.\nexport const SPRITES = new Set(${JSON.stringify(Object.keys(images).sort(), null, 0)});\n`);
console.log(`${Object.keys(images).length} pictures`);
