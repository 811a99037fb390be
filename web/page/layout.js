// Where the page puts widgets that the game scene leaves at their parent's centre: on the
// phone the scene anchors them to the screen's edges. Offsets are in canvas units (y up)
// and added to the game's own position, so what the game moves still moves.
export const LAYOUT = {
  'MainMenu/Top': { x: 0, y: 860 },
  'MainMenu/Top/SettingBtn': { x: 400, y: 0 },
  'MainMenu/Top/TaskBtn': { x: 400, y: -120 },
  'MainMenu/Top/CashOutBtn': { x: 400, y: -240 },
  'MainMenu/Top/LuckySpinBtn': { x: 400, y: -360 },
  'MainMenu/Top/LhjCount': { x: -430, y: -300 },
  'MainMenu/Top/DogProgress': { x: 90, y: -30, w: 300, h: 34 },
  'MainMenu/Top/DogProgressText': { x: 90, y: -30 },
  'MainMenu/Top/DogAni': { x: -80, y: -30, w: 0, h: 0 },
  'MainMenu/Top/FreeModeTimeProgress': { x: 90, y: -90, w: 300, h: 34 },
  'MainMenu/Top/FreeModeTimeText': { x: 90, y: -90 },
  'MainMenu/BallTube': { x: 0, y: -740 },
  'MainMenu/BallTube/StepText': { x: -360, y: 10 },
  'MainMenu/BallTube/NextStepTimeText': { x: -360, y: -50 },
  'MainMenu/BallTube/FreeModeIcon': { x: -360, y: 80 },
  'MainMenu/DropBtn': { x: 0, y: -780, w: 360, h: 140 },
};

// Font sizes for texts that read better larger than the game's default.
export const FONT = {
  'MainMenu/Top/SettingBtn': 30,
  'MainMenu/Top/TaskBtn': 30,
  'MainMenu/Top/CashOutBtn': 30,
  'MainMenu/Top/LuckySpinBtn': 30,
  'MainMenu/BallTube/StepText': 56,
  'MainMenu/Top/LhjCount/LhjCountText': 48,
};
