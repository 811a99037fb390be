// The 3D board (cheap materials: many machines draw WebGL in software): the tilted disc turning with the physics, its holes and their ratios,
// the balls where the physics has them, the basket and the catch-all. Its shapes come with the scene ("board": the disc, its
// holes, the balls' radius, the basket), as the game's colliders have them.
import * as THREE from 'three';

const MAX_BALLS = 2048;
export const BACKGROUND = 0x2a2150;
const FEVER_BACKGROUND = 0x5a1640;
const FEVER_GLOW = 0x8f003b;
// Drawn this far behind the newest state, so there is always a later state to move towards;
// a page that draws seldom (a slow machine) gets its states in bursts and stays further behind.
const RENDER_DELAY = 0.05;

// The canvas is drawn at the screen's own pixels (a phone has three to a CSS pixel) up to this
// many, where software WebGL would miss the frame; past it the browser scales it up.
const MAX_PIXELS = 1080 * 1920;
// Frames slower than this (a phone's pixels in software WebGL) draw the canvas with fewer
// pixels, down to one per CSS pixel; faster ones win them back, slowly, up to the device's.
const SLOW_FRAME = 1 / 48;
const FAST_FRAME = 1 / 57;
const RATIO_STEP = 0.8;
const RAISE_AFTER = 8; // seconds of fast frames after a drop
const WARM_UP = 5; // seconds after the first frame, slow while the page starts, that are not judged
// Room left around the disc in its area, for the tilt the physics gives it.
const FIT_MARGIN = 0.04;
const SKY = 0xfff4e0;
const SKY_INTENSITY = 1.6;
const GROUND = 0x302050;
const SUN = new THREE.Vector3(3, 10, 4);
const SUN_INTENSITY = 1.8;

function lerp(a, b, f) {
  return a + (b - a) * f;
}

const LABEL_W = 128;
const LABEL_H = 64;
const LABEL_SIZE = [0.56, 0.28]; // on the board
const LABEL_INSET = 0.55; // a ratio stands this far inside its hole's centre, towards the middle
// In software WebGL a sphere of a hundred triangles costs more per ball than the few pixels it
// covers, so a ball is one point drawn as a shaded disc of this texture's size.
const BALL_SHADE = 64;

// The hole's ratio, drawn into its cell of the labels' shared texture.
function drawRatio(g, cell, ratio) {
  const x0 = cell * LABEL_W;
  g.clearRect(x0, 0, LABEL_W, LABEL_H);
  g.font = 'bold 44px sans-serif';
  g.textAlign = 'center';
  g.textBaseline = 'middle';
  const windfall = ratio === 0;
  g.fillStyle = windfall ? '#ffd84a' : ratio < 0 ? '#8a86a8' : '#ffffff';
  g.strokeStyle = '#2a1640';
  g.lineWidth = 8;
  const text = windfall ? '★' : ratio < 0 ? `×\u2212${-ratio}` : `×${ratio}`;
  g.save();
  g.beginPath();
  g.rect(x0, 0, LABEL_W, LABEL_H);
  g.clip();
  g.strokeText(text, x0 + LABEL_W / 2, 34);
  g.fillText(text, x0 + LABEL_W / 2, 34);
  g.restore();
}

// A lit ball seen from the camera, grey, for the balls' colours to tint: the sun is above and
// to the right, the rim falls off as a sphere's does.
function ballTexture() {
  const c = document.createElement('canvas');
  c.width = c.height = BALL_SHADE;
  const g = c.getContext('2d');
  const r = BALL_SHADE / 2;
  const shade = g.createRadialGradient(r * 1.1, r * 0.75, r * 0.1, r, r, r);
  shade.addColorStop(0, '#ffffff');
  shade.addColorStop(0.6, '#f2f2f2');
  shade.addColorStop(1, '#a0a0a0');
  g.fillStyle = shade;
  g.beginPath();
  g.arc(r, r, r, 0, Math.PI * 2);
  g.fill();
  const tex = new THREE.CanvasTexture(c);
  tex.colorSpace = THREE.SRGBColorSpace;
  return tex;
}

// What the scene's lights make of a colour on a flat face turned to `normal` (world), as the
// Lambert material would per pixel: faces that are flat can then be drawn unlit in that colour.
const SKY_LIGHT = new THREE.Color(SKY).multiplyScalar(SKY_INTENSITY);
const GROUND_LIGHT = new THREE.Color(GROUND).multiplyScalar(SKY_INTENSITY);
const SUN_DIRECTION = SUN.clone().normalize();
function litColour(albedo, emissive, normal, out) {
  const sky = 0.5 * normal.y + 0.5, sun = Math.max(0, normal.dot(SUN_DIRECTION)) * SUN_INTENSITY;
  out.r = (albedo.r * (GROUND_LIGHT.r + (SKY_LIGHT.r - GROUND_LIGHT.r) * sky + sun)) / Math.PI + emissive.r;
  out.g = (albedo.g * (GROUND_LIGHT.g + (SKY_LIGHT.g - GROUND_LIGHT.g) * sky + sun)) / Math.PI + emissive.g;
  out.b = (albedo.b * (GROUND_LIGHT.b + (SKY_LIGHT.b - GROUND_LIGHT.b) * sky + sun)) / Math.PI + emissive.b;
  return out;
}

export class Board {
  constructor(canvas) {
    this.canvas = canvas;
    // Opaque: a transparent canvas costs a blend of every pixel where WebGL runs in software.
    this.antialias = true;
    this.makeRenderer(canvas);
    this.size = { w: 1, h: 1 }; // CSS pixels
    this.area = null; // where the disc goes, CSS pixels from the top left
    this.fitScale = 1;
    this.fitKey = null;
    this.scene = new THREE.Scene();
    this.scene.background = new THREE.Color(BACKGROUND);
    this.camera = new THREE.PerspectiveCamera(60, 1080 / 1920, 0.3, 200);
    this.camera.position.set(0, 7, 6);
    this.camera.lookAt(0, 0, 0);
    this.frames = [];
    this.clockOffset = null;
    this.frameInterval = 1 / 60;
    this.lastDraw = null;
    this.drawnKey = null; // the states and step last drawn
    this.ratios = [];
    this.qa = new THREE.Quaternion();
    this.qb = new THREE.Quaternion();

    this.scene.add(new THREE.HemisphereLight(SKY, GROUND, SKY_INTENSITY));
    const sun = new THREE.DirectionalLight(0xffffff, SUN_INTENSITY);
    sun.position.copy(SUN);
    this.scene.add(sun);

    this.disc = new THREE.Group();
    this.scene.add(this.disc);
    // The top is flat and a third of the screen: it is drawn in the colour the lights give it,
    // worked out once a frame; the walls of the holes and the edge keep their lighting.
    this.discMaterial = new THREE.MeshLambertMaterial({ color: 0x5b3fb0 });
    this.discTop = new THREE.MeshBasicMaterial();
    this.discNormal = new THREE.Vector3();
    this.rimMaterial = new THREE.MeshLambertMaterial({ color: 0xffd84a });
    this.labels = null;
    this.geometryKey = null; // the shapes the board was built from, until the scene sends them
    this.holeCount = 0;
    this.ballRadius = 0;

    const ballPositions = new THREE.BufferAttribute(new Float32Array(MAX_BALLS * 3), 3);
    const ballColors = new THREE.BufferAttribute(new Float32Array(MAX_BALLS * 3), 3);
    for (const a of [ballPositions, ballColors]) a.setUsage(THREE.DynamicDrawUsage);
    const ballGeometry = new THREE.BufferGeometry();
    ballGeometry.setAttribute('position', ballPositions);
    ballGeometry.setAttribute('color', ballColors);
    ballGeometry.setDrawRange(0, 0);
    this.balls = new THREE.Points(ballGeometry, new THREE.PointsMaterial({
      map: ballTexture(), vertexColors: true, alphaTest: 0.5, sizeAttenuation: true,
    }));
    this.balls.frustumCulled = false;
    this.scene.add(this.balls);
    this.coinColor = new THREE.Color(0xffc21a);
    this.cashColor = new THREE.Color(0x33cc55);
    this.ballsDrawn = 0;
    this.fitBalls();

    this.basket = new THREE.Mesh(new THREE.BufferGeometry(),
      new THREE.MeshLambertMaterial({ color: 0xe06cff, side: THREE.DoubleSide }));
    this.basket.visible = false;
    this.scene.add(this.basket);
    // Seen from above, and most of the screen: lit once, not per pixel.
    const catchAllColour = litColour(new THREE.Color(0x241a3d), new THREE.Color(0), new THREE.Vector3(0, 1, 0),
      new THREE.Color());
    this.catchAll = new THREE.Mesh(new THREE.CylinderGeometry(6, 6, 0.2, 48),
      new THREE.MeshBasicMaterial({ color: catchAllColour }));
    this.catchAll.visible = false;
    this.scene.add(this.catchAll);
  }

  makeRenderer(canvas) {
    this.canvas = canvas;
    this.renderer = new THREE.WebGLRenderer({ canvas, antialias: this.antialias, alpha: false, preserveDrawingBuffer: true });
    this.renderer.setPixelRatio(1);
  }

  // The last step down when frames stay slow at one pixel per CSS pixel: the same board
  // without multisampling, on a new canvas (a context keeps the antialiasing it was made with).
  useAntialias(on) {
    if (this.antialias === on) return;
    this.antialias = on;
    const canvas = this.canvas.cloneNode(false);
    this.canvas.replaceWith(canvas);
    this.renderer.dispose();
    this.makeRenderer(canvas);
    this.setRatio(this.pixelRatio);
  }

  // A point's size is in pixels at unit distance over half the canvas height.
  fitBalls() {
    const halfFov = THREE.MathUtils.degToRad(this.camera.fov) / 2;
    this.balls.material.size = ((2 * this.ballRadius) / Math.tan(halfFov)) * this.fitScale;
  }

  // The disc's rim, seen through the camera's own lens, in normalised device coordinates.
  discExtent(projection) {
    const r = (this.discRadius || 3) + 0.05;
    const m = new THREE.Matrix4().multiplyMatrices(projection, this.camera.matrixWorldInverse).multiply(this.disc.matrixWorld);
    const v = new THREE.Vector3();
    let x0 = Infinity, x1 = -Infinity, y0 = Infinity, y1 = -Infinity;
    for (let i = 0; i < 72; i++) {
      const a = (i / 72) * Math.PI * 2;
      for (const y of [0.05, -(this.discThickness || 0.1)]) {
        v.set(r * Math.cos(a), y, r * Math.sin(a)).applyMatrix4(m);
        x0 = Math.min(x0, v.x); x1 = Math.max(x1, v.x); y0 = Math.min(y0, v.y); y1 = Math.max(y1, v.y);
      }
    }
    return { x0, x1, y0, y1 };
  }

  // The lens moved and scaled on the screen so the disc at rest fills its area and no more:
  // the controls sit around that area, and the catch-all and backdrop still fill the canvas.
  fit() {
    this.camera.aspect = this.size.w / this.size.h;
    this.camera.updateProjectionMatrix();
    this.camera.updateMatrixWorld();
    this.disc.updateMatrixWorld();
    this.fitScale = 1;
    if (this.area && this.geometryKey) {
      const { w, h } = this.size, e = this.discExtent(this.camera.projectionMatrix);
      const boxW = ((e.x1 - e.x0) / 2) * w, boxH = ((e.y1 - e.y0) / 2) * h;
      const k = (1 - FIT_MARGIN) * Math.min(this.area.w / boxW, this.area.h / boxH);
      const cx = ((this.area.x + this.area.w / 2) / w) * 2 - 1, cy = 1 - ((this.area.y + this.area.h / 2) / h) * 2;
      const shift = new THREE.Matrix4().set(k, 0, 0, cx - (k * (e.x0 + e.x1)) / 2, 0, k, 0, cy - (k * (e.y0 + e.y1)) / 2,
        0, 0, 1, 0, 0, 0, 0, 1);
      this.camera.projectionMatrix.premultiply(shift);
      this.camera.projectionMatrixInverse.copy(this.camera.projectionMatrix).invert();
      this.fitScale = k;
    }
    this.fitBalls();
    this.drawnKey = null;
  }

  // The disc's box on the page now, in CSS pixels from the canvas's top left.
  bounds() {
    this.camera.updateMatrixWorld();
    this.disc.updateMatrixWorld();
    const e = this.discExtent(this.camera.projectionMatrix), { w, h } = this.size;
    return { x: ((e.x0 + 1) / 2) * w, y: ((1 - e.y1) / 2) * h, w: ((e.x1 - e.x0) / 2) * w, h: ((e.y1 - e.y0) / 2) * h };
  }

  // Where the disc is to be drawn, in CSS pixels.
  setArea(area) {
    this.area = area;
    this.fit();
  }

  // The disc, its holes' rings and labels, the balls' size and the basket, from the scene's "board".
  build(board) {
    for (const child of [...this.disc.children]) {
      this.disc.remove(child);
      child.geometry.dispose();
      if (child === this.rings) child.material.dispose();
    }
    if (this.labels) {
      this.scene.remove(this.labels);
      this.labels.geometry.dispose();
      this.labels.material.dispose();
      this.labelTexture.dispose();
    }
    this.ratios = [];
    this.holeCount = board.disc.holes.length;
    this.ballRadius = board.ball;
    this.discRadius = board.disc.r;
    this.discThickness = board.disc.thick;
    this.buildDisc(board.disc);
    this.buildLabels(board.disc.holes);
    const size = board.basket || [2 * board.disc.open, 0.3];
    this.basket.geometry.dispose();
    this.basket.geometry = new THREE.CylinderGeometry(size[0] / 2, size[0] / 2 * 0.8, size[1], 24, 1, true);
  }

  buildDisc(disc) {
    const shape = new THREE.Shape();
    shape.absarc(0, 0, disc.r, 0, Math.PI * 2, false);
    const opening = new THREE.Path();
    opening.absarc(0, 0, disc.open, 0, Math.PI * 2, true);
    shape.holes.push(opening);
    // The shape lies in x-y and is turned into x-z below, where its y is -z.
    for (const [x, z] of disc.holes) {
      const hole = new THREE.Path();
      hole.absarc(x, -z, disc.hole, 0, Math.PI * 2, true);
      shape.holes.push(hole);
    }
    const geometry = new THREE.ExtrudeGeometry(shape, { depth: disc.thick, bevelEnabled: false, curveSegments: 16 });
    // The disc lies in x-z with its top at y = 0.
    geometry.rotateX(-Math.PI / 2);
    geometry.translate(0, -disc.thick, 0);
    this.disc.add(new THREE.Mesh(geometry, [this.discTop, this.discMaterial]));
    const rim = new THREE.Mesh(new THREE.TorusGeometry(disc.r, 0.05, 8, 64), this.rimMaterial);
    rim.rotation.x = Math.PI / 2;
    this.disc.add(rim);
    // The holes' rings are one mesh (one draw), coloured per vertex by their hole's ratio.
    const ring = new THREE.RingGeometry(disc.hole, disc.hole + 0.05, 24);
    ring.rotateX(-Math.PI / 2);
    const ringPositions = ring.attributes.position.array, ringIndex = ring.index.array;
    const n = ringPositions.length / 3, holes = disc.holes.length;
    const positions = new Float32Array(holes * n * 3), colors = new Float32Array(holes * n * 3).fill(1);
    const index = [];
    disc.holes.forEach(([x, z], i) => {
      for (let v = 0; v < n; v++) {
        positions[(i * n + v) * 3] = ringPositions[v * 3] + x;
        positions[(i * n + v) * 3 + 1] = ringPositions[v * 3 + 1] + 0.005;
        positions[(i * n + v) * 3 + 2] = ringPositions[v * 3 + 2] + z;
      }
      for (const k of ringIndex) index.push(i * n + k);
    });
    ring.dispose();
    const rings = new THREE.BufferGeometry();
    rings.setAttribute('position', new THREE.BufferAttribute(positions, 3));
    rings.setAttribute('color', new THREE.BufferAttribute(colors, 3));
    rings.setIndex(index);
    this.ringVertices = n;
    this.rings = new THREE.Mesh(rings, new THREE.MeshBasicMaterial({ vertexColors: true, side: THREE.DoubleSide }));
    this.disc.add(this.rings);
  }

  // The ratios stand just inside their holes, turned to the player: a quad a hole in one mesh
  // and one texture, faced to the camera each frame (a sprite a hole would be a draw a hole).
  buildLabels(holes) {
    const count = holes.length;
    const atlas = document.createElement('canvas');
    atlas.width = LABEL_W * count;
    atlas.height = LABEL_H;
    this.labelCanvas = atlas.getContext('2d');
    this.labelTexture = new THREE.CanvasTexture(atlas);
    this.labelTexture.colorSpace = THREE.SRGBColorSpace;
    this.labelTexture.generateMipmaps = false;
    this.labelTexture.minFilter = THREE.LinearFilter;
    const positions = new THREE.BufferAttribute(new Float32Array(count * 4 * 3), 3);
    positions.setUsage(THREE.DynamicDrawUsage);
    const uvs = new Float32Array(count * 4 * 2), index = [];
    for (let i = 0; i < count; i++) {
      const u0 = i / count, u1 = (i + 1) / count;
      uvs.set([u0, 0, u1, 0, u1, 1, u0, 1], i * 8);
      index.push(i * 4, i * 4 + 1, i * 4 + 2, i * 4, i * 4 + 2, i * 4 + 3);
    }
    const geometry = new THREE.BufferGeometry();
    geometry.setAttribute('position', positions);
    geometry.setAttribute('uv', new THREE.BufferAttribute(uvs, 2));
    geometry.setIndex(index);
    this.labels = new THREE.Mesh(geometry, new THREE.MeshBasicMaterial({
      map: this.labelTexture, transparent: true, depthWrite: false,
    }));
    this.labels.frustumCulled = false;
    this.labels.visible = false; // until the game sends its ratios
    this.scene.add(this.labels);
    this.labelAnchors = holes.map(([x, z]) => {
      const ring = Math.hypot(x, z), f = ring > 0 ? (ring - LABEL_INSET) / ring : 0;
      return new THREE.Vector3(x * f, 0.16, z * f);
    });
    this.v = { c: new THREE.Vector3(), right: new THREE.Vector3(), up: new THREE.Vector3() };
  }

  placeLabels() {
    const { c, right, up } = this.v;
    this.camera.updateMatrixWorld();
    this.disc.updateMatrixWorld();
    right.setFromMatrixColumn(this.camera.matrixWorld, 0).multiplyScalar(LABEL_SIZE[0] / 2);
    up.setFromMatrixColumn(this.camera.matrixWorld, 1).multiplyScalar(LABEL_SIZE[1] / 2);
    const p = this.labels.geometry.attributes.position;
    const a = p.array;
    for (let i = 0; i < this.holeCount; i++) {
      c.copy(this.labelAnchors[i]).applyMatrix4(this.disc.matrixWorld);
      const o = i * 12;
      a[o] = c.x - right.x - up.x; a[o + 1] = c.y - right.y - up.y; a[o + 2] = c.z - right.z - up.z;
      a[o + 3] = c.x + right.x - up.x; a[o + 4] = c.y + right.y - up.y; a[o + 5] = c.z + right.z - up.z;
      a[o + 6] = c.x + right.x + up.x; a[o + 7] = c.y + right.y + up.y; a[o + 8] = c.z + right.z + up.z;
      a[o + 9] = c.x - right.x + up.x; a[o + 10] = c.y - right.y + up.y; a[o + 11] = c.z - right.z + up.z;
    }
    p.needsUpdate = true;
  }

  setScene(scene) {
    if (scene.board) {
      const key = JSON.stringify(scene.board);
      if (key !== this.geometryKey) {
        this.geometryKey = key;
        this.build(scene.board);
        this.fitKey = null;
      }
    }
    if (scene.camera) {
      const c = scene.camera;
      this.camera.position.set(c.p[0], c.p[1], c.p[2]);
      this.camera.quaternion.set(c.q[0], c.q[1], c.q[2], c.q[3]);
      this.camera.fov = c.fov;
    }
    // The fit follows the lens and the disc's place, not each scene.
    const fitKey = JSON.stringify([scene.camera, this.geometryKey]);
    if (fitKey !== this.fitKey) {
      this.fitKey = fitKey;
      this.fit();
    }
    if (scene.holes && this.geometryKey) {
      let relabel = false, recolour = false;
      const colors = this.rings.geometry.attributes.color;
      scene.holes.forEach((hole, i) => {
        if (i >= this.holeCount || this.ratios[i] === hole.r) return;
        this.ratios[i] = hole.r;
        drawRatio(this.labelCanvas, i, hole.r);
        relabel = true;
        const colour = new THREE.Color(hole.r === 0 ? 0xffd84a : hole.r < 0 ? 0x77739a : 0xffffff);
        for (let v = i * this.ringVertices; v < (i + 1) * this.ringVertices; v++)
          colors.setXYZ(v, colour.r, colour.g, colour.b);
        recolour = true;
      });
      if (relabel) {
        this.labelTexture.needsUpdate = true;
        this.labels.visible = true;
      }
      if (recolour) colors.needsUpdate = true;
    }
    if (scene.basket) {
      this.basket.visible = true;
      this.basket.position.set(scene.basket[0], scene.basket[1], scene.basket[2]);
    }
    if (scene.catchAll) {
      this.catchAll.visible = true;
      this.catchAll.position.set(scene.catchAll[0], scene.catchAll[1], scene.catchAll[2]);
    }
    this.fever = !!scene.fever;
    // Fever's glow is the materials' own light: a point light would be lit on every pixel.
    this.discMaterial.color.set(this.fever ? 0xb02d7a : 0x5b3fb0);
    this.discMaterial.emissive.set(this.fever ? FEVER_GLOW : 0x000000);
    this.rimMaterial.emissive.set(this.fever ? FEVER_GLOW : 0x000000);
    this.scene.background.set(this.fever ? FEVER_BACKGROUND : BACKGROUND);
    this.drawnKey = null;
  }

  push(frame) {
    const now = performance.now() / 1000;
    // The game's clock as seen here: the smallest lag of any state so far, so late
    // arrivals do not drag the picture back.
    const offset = frame.t - now;
    if (this.clockOffset === null || offset > this.clockOffset || offset < this.clockOffset - 1)
      this.clockOffset = offset;
    else this.clockOffset += (offset - this.clockOffset) * 0.01;
    this.frames.push(frame);
    if (this.frames.length > 30) this.frames.splice(0, this.frames.length - 30);
  }

  // The states either side of the game time, and how far between them it is.
  pick(t) {
    const f = this.frames;
    if (f.length === 0) return null;
    if (t <= f[0].t) return [f[0], f[0], 0];
    for (let i = f.length - 1; i > 0; i--)
      if (f[i - 1].t <= t) {
        const a = f[i - 1], b = f[i];
        if (t >= b.t) return [b, b, 0];
        return [a, b, (t - a.t) / (b.t - a.t)];
      }
    return [f[f.length - 1], f[f.length - 1], 0];
  }

  // The canvas's size in CSS pixels, drawn at the device's pixel ratio within the budget.
  resize(width, height, pixelRatio = 1) {
    const want = Math.max(1, width * height * pixelRatio * pixelRatio);
    this.size = { w: width, h: height };
    this.bestRatio = Math.max(Math.min(1, pixelRatio), pixelRatio * Math.min(1, Math.sqrt(MAX_PIXELS / want)));
    this.setRatio(Math.min(this.pixelRatio ?? this.bestRatio, this.bestRatio));
    this.fit();
  }

  setRatio(ratio) {
    this.pixelRatio = ratio;
    this.ratioSince = performance.now() / 1000;
    const { w, h } = this.size;
    this.renderer.setSize(Math.max(1, Math.round(w * ratio)), Math.max(1, Math.round(h * ratio)), false);
    this.fitBalls();
    this.drawnKey = null;
  }

  // Keeps the frame within its budget: fewer pixels while frames are slow, more once they are fast.
  adapt(now) {
    this.firstDraw ??= now;
    if (now - this.firstDraw < WARM_UP || now - this.ratioSince < 1) return;
    const floor = Math.min(1, this.bestRatio);
    if (this.frameInterval > SLOW_FRAME && this.pixelRatio > floor) this.setRatio(Math.max(floor, this.pixelRatio * RATIO_STEP));
    else if (this.frameInterval > SLOW_FRAME && this.antialias && now - this.ratioSince > 2) this.useAntialias(false);
    else if (this.frameInterval < FAST_FRAME && this.pixelRatio < this.bestRatio && now - this.ratioSince > RAISE_AFTER)
      this.setRatio(Math.min(this.bestRatio, this.pixelRatio / RATIO_STEP));
  }

  // A state's balls by id, made once per state: each is the earlier side of many page frames.
  static ballsById(frame) {
    if (!frame.byId) {
      frame.byId = new Map();
      for (const ball of frame.balls) frame.byId.set(ball[0], ball);
    }
    return frame.byId;
  }

  draw() {
    const now = performance.now() / 1000;
    if (this.lastDraw !== null) this.frameInterval += (Math.min(now - this.lastDraw, 1) - this.frameInterval) * 0.1;
    this.lastDraw = now;
    this.adapt(now);
    const delay = Math.max(RENDER_DELAY, 2 * this.frameInterval);
    const picked = this.clockOffset === null ? null : this.pick(now + this.clockOffset - delay);
    if (picked) {
      const [a, b, f] = picked;
      // The same moment as the last frame (the stream paused): the canvas already shows it.
      if (this.drawnKey && this.drawnKey[0] === a && this.drawnKey[1] === b && this.drawnKey[2] === f) return;
      this.drawnKey = [a, b, f];
      if (a.disc && b.disc) {
        this.qa.fromArray(a.disc.q);
        this.qb.fromArray(b.disc.q);
        this.disc.quaternion.slerpQuaternions(this.qa, this.qb, f);
        this.disc.position.set(lerp(a.disc.p[0], b.disc.p[0], f), lerp(a.disc.p[1], b.disc.p[1], f),
          lerp(a.disc.p[2], b.disc.p[2], f));
      }
      const before = Board.ballsById(a);
      const geometry = this.balls.geometry;
      const pos = geometry.attributes.position, col = geometry.attributes.color;
      let n = 0;
      this.drawn = new Map();
      for (const ball of b.balls) {
        if (n >= MAX_BALLS) break;
        const old = before.get(ball[0]) || ball;
        const p = [lerp(old[2], ball[2], f), lerp(old[3], ball[3], f), lerp(old[4], ball[4], f)];
        this.drawn.set(ball[0], p);
        pos.array[n * 3] = p[0];
        pos.array[n * 3 + 1] = p[1];
        pos.array[n * 3 + 2] = p[2];
        const c = ball[1] === 1 ? this.cashColor : this.coinColor;
        col.array[n * 3] = c.r;
        col.array[n * 3 + 1] = c.g;
        col.array[n * 3 + 2] = c.b;
        n++;
      }
      geometry.setDrawRange(0, n);
      for (const attr of [pos, col]) {
        attr.clearUpdateRanges();
        attr.addUpdateRange(0, n * 3);
        attr.needsUpdate = true;
      }
      this.ballsDrawn = n;
    } else if (this.drawnKey) return;
    else this.drawnKey = [];
    if (this.labels && this.labels.visible) this.placeLabels();
    this.discNormal.set(0, 1, 0).applyQuaternion(this.disc.quaternion);
    litColour(this.discMaterial.color, this.discMaterial.emissive, this.discNormal, this.discTop.color);
    this.renderer.render(this.scene, this.camera);
  }
}
