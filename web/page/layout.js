// How the page fits the game's screen to the window. The game is made for a 1080 by 1920
// canvas; the page widens or lengthens that canvas to the window's shape and keeps the main
// screen in three bands: the top bar and the slot machine, the board, the Drop bar. Widgets the
// scene leaves at their parent's centre are moved to their band's edge here.

export const BASE_W = 1080;
export const BASE_H = 1920;
// The stage's shape, width over height, is kept within these: narrower than the tallest phones
// it is cut to this; wider than a tablet it is a column with the backdrop either side.
export const MIN_ASPECT = 0.4;
export const MAX_ASPECT = 0.8;
// A touch screen this short and wider than tall is a phone turned on its side: too small for
// the column, so the page asks the player to turn it. A short desktop window keeps its column.
export const TURN_HEIGHT = 520;

// The bands, in canvas units from the top and the bottom edge.
export const TOP_BAND = 560;
export const BOTTOM_BAND = 330;
const SIDE_MARGIN = 20;

// The stage in CSS pixels for a window (less its safe-area insets).
export function stageSize(width, height) {
  const aspect = width / Math.max(1, height);
  if (aspect > MAX_ASPECT) return { w: Math.round(height * MAX_ASPECT), h: height };
  if (aspect < MIN_ASPECT) return { w: width, h: Math.round(width / MIN_ASPECT) };
  return { w: width, h: height };
}

// The canvas for a stage: 1080 wide on a phone taller than 9:16, 1920 high on a wider one.
export function canvasSize(stageWidth, stageHeight) {
  if (stageWidth / stageHeight < BASE_W / BASE_H) {
    const scale = stageWidth / BASE_W;
    return { w: BASE_W, h: stageHeight / scale, scale };
  }
  const scale = stageHeight / BASE_H;
  return { w: stageWidth / scale, h: BASE_H, scale };
}

// Whether the window should ask to be turned upright.
export function asksToTurn(width, height, touch) {
  return touch && width > height && height < TURN_HEIGHT;
}

// The board's area in canvas pixels from the top-left corner: between the bands.
export function boardArea(canvas) {
  return { x: SIDE_MARGIN, y: TOP_BAND, w: canvas.w - 2 * SIDE_MARGIN, h: canvas.h - TOP_BAND - BOTTOM_BAND };
}

// Offsets in canvas units (y up), added to the game's own position so what the game moves
// still moves, keyed by the part a widget plays (the scene's "names" says which widget plays
// it). `ax`/`ay` pin a widget to an edge of a canvas larger than 1080 by 1920: the offset
// then counts from where that edge would be at 1080 by 1920.
export const LAYOUT = {
  top: { x: 0, y: 860, ay: 'top' },
  settings: { x: 400, y: 40, ax: 'right', w: 250, h: 84 },
  tasks: { x: 400, y: -70, ax: 'right', w: 250, h: 84 },
  cashOut: { x: 400, y: -180, ax: 'right', w: 250, h: 84 },
  luckySpin: { x: 400, y: -290, ax: 'right', w: 250, h: 84 },
  slotSpins: { x: -440, y: -300, ax: 'left' },
  feverMeter: { x: 0, y: -10, w: 300, h: 34 },
  feverMeterText: { x: 0, y: -10 },
  dog: { x: -80, y: -30, w: 0, h: 0 },
  feverTime: { x: 0, y: -80, w: 300, h: 34 },
  feverTimeText: { x: 0, y: -80 },
  tube: { x: 0, y: -1090, ay: 'bottom' },
  steps: { x: -380, y: 20, ax: 'left' },
  nextStep: { x: -370, y: -70, ax: 'left' },
  feverIcon: { x: 380, y: 0, ax: 'right' },
  drop: { x: 0, y: -940, ay: 'bottom', w: 360, h: 140 },
};

// Panels the page places that sit beside the main menu, keyed likewise.
export const PANEL_LAYOUT = {
  wallet: { x: -20, y: 0, ax: 'left', ay: 'top' },
  slot: { x: -40, y: 20, ay: 'top', sx: 0.8 },
};

// Places in panels, by widget path. The lucky spin: its names wrap within their own column
// instead of running into their neighbours', the spin button leaves the wheel's lowest prize in
// sight, the ticker shows one line at a time and the player's name keeps clear of its button.
// The task list: its lines wrap before the reward beside them.
export const PANEL_PLACES = [
  [/^ProductRewardPanel\/Wheel\/WheelItems\/WheelItem\d+\/Name$/, { font: 28, wrap: 190 }],
  [/^ProductRewardPanel\/Gifts\/Gift\d+\/NameText$/, { font: 22, wrap: 140 }],
  [/^ProductRewardPanel\/SpinBtn$/, { at: { x: 0, y: -140 } }],
  [/^ProductRewardPanel\/NextSpinText$/, { at: { x: 0, y: -150 } }],
  [/^ProductRewardPanel\/Gifts$/, { at: { x: 0, y: -90 } }],
  [/^ProductRewardPanel\/UserNameText$/, { at: { x: -90, y: 0 }, font: 34 }],
  [/^ProductRewardPanel\/FloatMsg$/, { at: { x: 0, y: 0, w: 1000, h: 76 }, clip: true }],
  [/^TaskPanel\/TaskList\/TaskItem\d+\/DescText$/, { font: 34, wrap: 420 }],
  // The rating question wraps, under its Close button rather than through it.
  [/^RatingPanel\/TitleText$/, { font: 44, wrap: 760 }],
  [/^RatingPanel\/CloseBtn$/, { at: { x: 0, y: 150 } }],
];

export function panelPlace(path) {
  for (const [pattern, place] of PANEL_PLACES) if (pattern.test(path)) return place;
  return null;
}

// Font sizes for texts that read better larger than the game's default.
export const FONT = {
  settings: 26,
  tasks: 26,
  cashOut: 26,
  luckySpin: 26,
  nextStep: 30,
  steps: 56,
  slotSpinsText: 48,
};

// The offsets and font sizes by widget path, for the scene's names.
export function placesOf(names) {
  const places = new Map();
  for (const [part, path] of Object.entries(names || {})) {
    const at = LAYOUT[part] || PANEL_LAYOUT[part];
    if (at || FONT[part]) places.set(path, { at, font: FONT[part] });
  }
  return places;
}

// How far an edge-pinned place moves on a canvas of this size.
export function edgeShift(place, canvas) {
  const dx = (canvas.w - BASE_W) / 2, dy = (canvas.h - BASE_H) / 2;
  return {
    x: place.ax === 'right' ? dx : place.ax === 'left' ? -dx : 0,
    y: place.ay === 'top' ? dy : place.ay === 'bottom' ? -dy : 0,
  };
}

// Whether two rectangles ({x, y, w, h} or DOMRects) share any area.
export function overlaps(a, b) {
  const aw = a.w ?? a.width, ah = a.h ?? a.height, bw = b.w ?? b.width, bh = b.h ?? b.height;
  return a.x < b.x + bw && b.x < a.x + aw && a.y < b.y + bh && b.y < a.y + ah;
}
