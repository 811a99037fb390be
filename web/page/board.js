// The 3D board (cheap materials: many machines draw WebGL in software): the tilted disc turning with the physics, its holes and their ratios,
// the balls where the physics has them, the basket and the catch-all.
import * as THREE from 'three';

const DISC_RADIUS = 3.0;
const DISC_OPENING = 0.35;
const HOLE_RING = 2.355;
const HOLE_RADIUS = 0.28;
const BALL_RADIUS = 0.1;
const MAX_BALLS = 2048;
export const BACKGROUND = 0x2a2150;
const FEVER_BACKGROUND = 0x5a1640;
// Drawn this far behind the newest state, so there is always a later state to move towards;
// a page that draws seldom (a slow machine) gets its states in bursts and stays further behind.
const RENDER_DELAY = 0.05;

function lerp(a, b, f) {
  return a + (b - a) * f;
}

function ratioLabel(ratio) {
  const c = document.createElement('canvas');
  c.width = 128;
  c.height = 64;
  const g = c.getContext('2d');
  g.font = 'bold 44px sans-serif';
  g.textAlign = 'center';
  g.textBaseline = 'middle';
  const windfall = ratio === 0;
  g.fillStyle = windfall ? '#ffd84a' : ratio < 0 ? '#8a86a8' : '#ffffff';
  g.strokeStyle = '#2a1640';
  g.lineWidth = 8;
  const text = windfall ? '★' : ratio < 0 ? '–' : `×${ratio}`;
  g.strokeText(text, 64, 34);
  g.fillText(text, 64, 34);
  const tex = new THREE.CanvasTexture(c);
  tex.colorSpace = THREE.SRGBColorSpace;
  return tex;
}

export class Board {
  constructor(canvas) {
    this.canvas = canvas;
    // Opaque: a transparent canvas costs a blend of every pixel where WebGL runs in software.
    this.renderer = new THREE.WebGLRenderer({ canvas, antialias: false, alpha: false, preserveDrawingBuffer: true });
    this.renderer.setPixelRatio(1);
    this.scene = new THREE.Scene();
    this.scene.background = new THREE.Color(BACKGROUND);
    this.camera = new THREE.PerspectiveCamera(60, 1080 / 1920, 0.3, 200);
    this.camera.position.set(0, 7, 6);
    this.camera.lookAt(0, 0, 0);
    this.frames = [];
    this.clockOffset = null;
    this.frameInterval = 1 / 60;
    this.lastDraw = null;
    this.ratios = [];

    this.scene.add(new THREE.HemisphereLight(0xfff4e0, 0x302050, 1.6));
    const sun = new THREE.DirectionalLight(0xffffff, 1.8);
    sun.position.set(3, 10, 4);
    this.scene.add(sun);
    this.feverLight = new THREE.PointLight(0xff3da0, 0, 30);
    this.feverLight.position.set(0, 4, 0);
    this.scene.add(this.feverLight);

    this.disc = new THREE.Group();
    this.scene.add(this.disc);
    this.buildDisc();

    const ballGeometry = new THREE.SphereGeometry(BALL_RADIUS, 10, 6);
    this.coinBalls = new THREE.InstancedMesh(ballGeometry,
      new THREE.MeshLambertMaterial({ color: 0xffc21a }), MAX_BALLS);
    this.cashBalls = new THREE.InstancedMesh(ballGeometry,
      new THREE.MeshLambertMaterial({ color: 0x33cc55 }), MAX_BALLS);
    for (const m of [this.coinBalls, this.cashBalls]) {
      m.count = 0;
      m.frustumCulled = false;
      this.scene.add(m);
    }
    this.matrix = new THREE.Matrix4();
    this.ballsDrawn = 0;

    this.basket = new THREE.Mesh(new THREE.CylinderGeometry(DISC_OPENING, DISC_OPENING * 0.8, 0.3, 24, 1, true),
      new THREE.MeshLambertMaterial({ color: 0xe06cff, side: THREE.DoubleSide }));
    this.basket.visible = false;
    this.scene.add(this.basket);
    this.catchAll = new THREE.Mesh(new THREE.CylinderGeometry(6, 6, 0.2, 48),
      new THREE.MeshLambertMaterial({ color: 0x241a3d }));
    this.catchAll.visible = false;
    this.scene.add(this.catchAll);
  }

  buildDisc() {
    const shape = new THREE.Shape();
    shape.absarc(0, 0, DISC_RADIUS, 0, Math.PI * 2, false);
    const opening = new THREE.Path();
    opening.absarc(0, 0, DISC_OPENING, 0, Math.PI * 2, true);
    shape.holes.push(opening);
    this.holeMarks = [];
    for (let i = 0; i < 18; i++) {
      const a = THREE.MathUtils.degToRad(-60.5 + 20 * i);
      const hole = new THREE.Path();
      hole.absarc(HOLE_RING * Math.sin(a), HOLE_RING * Math.cos(a), HOLE_RADIUS, 0, Math.PI * 2, true);
      shape.holes.push(hole);
    }
    const geometry = new THREE.ExtrudeGeometry(shape, { depth: 0.1, bevelEnabled: false, curveSegments: 16 });
    // The shape lies in x-y; the disc lies in x-z with its top at y = 0.
    geometry.rotateX(-Math.PI / 2);
    geometry.translate(0, -0.1, 0);
    this.discMaterial = new THREE.MeshLambertMaterial({ color: 0x5b3fb0 });
    this.disc.add(new THREE.Mesh(geometry, this.discMaterial));
    const rim = new THREE.Mesh(new THREE.TorusGeometry(DISC_RADIUS, 0.05, 8, 64),
      new THREE.MeshLambertMaterial({ color: 0xffd84a }));
    rim.rotation.x = Math.PI / 2;
    this.disc.add(rim);
    for (let i = 0; i < 18; i++) {
      const a = THREE.MathUtils.degToRad(-60.5 + 20 * i);
      const ring = new THREE.Mesh(new THREE.RingGeometry(HOLE_RADIUS, HOLE_RADIUS + 0.05, 24),
        new THREE.MeshBasicMaterial({ color: 0xffffff, side: THREE.DoubleSide }));
      ring.rotation.x = -Math.PI / 2;
      ring.position.set(HOLE_RING * Math.sin(a), 0.005, -HOLE_RING * Math.cos(a));
      this.disc.add(ring);
      // The ratio stands just inside its hole, turned to the player.
      const label = new THREE.Sprite(new THREE.SpriteMaterial({ transparent: true, depthWrite: false }));
      label.scale.set(0.56, 0.28, 1);
      const r = HOLE_RING - 0.55;
      label.position.set(r * Math.sin(a), 0.16, -r * Math.cos(a));
      this.disc.add(label);
      this.holeMarks.push({ ring, label });
    }
  }

  setScene(scene) {
    if (scene.camera) {
      const c = scene.camera;
      this.camera.position.set(c.p[0], c.p[1], c.p[2]);
      this.camera.quaternion.set(c.q[0], c.q[1], c.q[2], c.q[3]);
      this.camera.fov = c.fov;
      this.camera.updateProjectionMatrix();
    }
    if (scene.holes) {
      scene.holes.forEach((hole, i) => {
        if (this.ratios[i] === hole.r || !this.holeMarks[i]) return;
        this.ratios[i] = hole.r;
        const mark = this.holeMarks[i];
        mark.label.material.map?.dispose();
        mark.label.material.map = ratioLabel(hole.r);
        mark.label.material.needsUpdate = true;
        mark.ring.material.color.set(hole.r === 0 ? 0xffd84a : hole.r < 0 ? 0x77739a : 0xffffff);
      });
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
    this.feverLight.intensity = this.fever ? 40 : 0;
    this.discMaterial.color.set(this.fever ? 0xb02d7a : 0x5b3fb0);
    this.scene.background.set(this.fever ? FEVER_BACKGROUND : BACKGROUND);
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

  resize(width, height) {
    this.renderer.setSize(width, height, false);
    this.camera.aspect = width / height;
    this.camera.updateProjectionMatrix();
  }

  draw() {
    const now = performance.now() / 1000;
    if (this.lastDraw !== null) this.frameInterval += (Math.min(now - this.lastDraw, 1) - this.frameInterval) * 0.1;
    this.lastDraw = now;
    const delay = Math.max(RENDER_DELAY, 2 * this.frameInterval);
    const picked = this.clockOffset === null ? null : this.pick(now + this.clockOffset - delay);
    if (picked) {
      const [a, b, f] = picked;
      if (a.disc && b.disc) {
        const qa = new THREE.Quaternion(...a.disc.q), qb = new THREE.Quaternion(...b.disc.q);
        this.disc.quaternion.copy(qa.slerp(qb, f));
        this.disc.position.set(lerp(a.disc.p[0], b.disc.p[0], f), lerp(a.disc.p[1], b.disc.p[1], f),
          lerp(a.disc.p[2], b.disc.p[2], f));
      }
      const before = new Map();
      for (const ball of a.balls) before.set(ball[0], ball);
      let coins = 0, cash = 0;
      this.drawn = new Map();
      for (const ball of b.balls) {
        const old = before.get(ball[0]) || ball;
        const p = [lerp(old[2], ball[2], f), lerp(old[3], ball[3], f), lerp(old[4], ball[4], f)];
        this.drawn.set(ball[0], p);
        this.matrix.makeTranslation(p[0], p[1], p[2]);
        if (ball[1] === 1) {
          if (cash < MAX_BALLS) this.cashBalls.setMatrixAt(cash++, this.matrix);
        } else if (coins < MAX_BALLS) this.coinBalls.setMatrixAt(coins++, this.matrix);
      }
      this.coinBalls.count = coins;
      this.cashBalls.count = cash;
      this.coinBalls.instanceMatrix.needsUpdate = true;
      this.cashBalls.instanceMatrix.needsUpdate = true;
      this.ballsDrawn = coins + cash;
    }
    this.renderer.render(this.scene, this.camera);
  }
}
