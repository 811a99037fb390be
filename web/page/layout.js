// Where the page puts widgets that the game scene leaves at their parent's centre: on the
// phone the scene anchors them to the screen's edges. Offsets are in canvas units (y up)
// and added to the game's own position, so what the game moves still moves. They are keyed
// by the part a widget plays; the scene's "names" says which widget plays it (its path).
export const LAYOUT = {
  top: { x: 0, y: 860 },
  settings: { x: 400, y: 0 },
  tasks: { x: 400, y: -120 },
  cashOut: { x: 400, y: -240 },
  luckySpin: { x: 400, y: -360 },
  slotSpins: { x: -430, y: -300 },
  feverMeter: { x: 90, y: -30, w: 300, h: 34 },
  feverMeterText: { x: 90, y: -30 },
  dog: { x: -80, y: -30, w: 0, h: 0 },
  feverTime: { x: 90, y: -90, w: 300, h: 34 },
  feverTimeText: { x: 90, y: -90 },
  tube: { x: 0, y: -740 },
  steps: { x: -360, y: 10 },
  nextStep: { x: -360, y: -50 },
  feverIcon: { x: -360, y: 80 },
  drop: { x: 0, y: -780, w: 360, h: 140 },
};

// Font sizes for texts that read better larger than the game's default.
export const FONT = {
  settings: 30,
  tasks: 30,
  cashOut: 30,
  luckySpin: 30,
  steps: 56,
  slotSpinsText: 48,
};

// The offsets and font sizes by widget path, for the scene's names.
export function placesOf(names) {
  const places = new Map();
  for (const [part, path] of Object.entries(names || {}))
    if (LAYOUT[part] || FONT[part]) places.set(path, { at: LAYOUT[part], font: FONT[part] });
  return places;
}
