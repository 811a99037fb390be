// The page's frame times with 200 balls on the board, in headless chromium.
// Real board states with 200 balls come from bench_web (the game's physics); the page
// replays them at 60 a second on top of a live `quokka serve`, and its own frame times
// (requestAnimationFrame) are measured for ten seconds.
// The page lowers its pixel ratio, then its antialiasing, while frames are slow; --fixed holds
// them at what the device asks, to measure that cost.
//   node bench/web-page.mjs [--width 405 --height 720 --dpr 1 --fixed]
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { launchBrowser, openPage, startServe } from '../tests/web/harness.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const arg = (name, fallback) => {
  const i = process.argv.indexOf(`--${name}`);
  return i > 0 ? Number(process.argv[i + 1]) : fallback;
};
const fixed = process.argv.includes('--fixed');
const width = arg('width', 405), height = arg('height', 720), seconds = arg('seconds', 10), dpr = arg('dpr', 1);

const scratch = mkdtempSync(path.join(tmpdir(), 'quokka-page-bench-'));
const file = path.join(scratch, 'frames.jsonl');
let frames;
try {
  execFileSync(path.join(root, 'build/bench_web'), ['--benchmark_filter=BM_StreamShare'],
    { env: { ...process.env, QUOKKA_BENCH_FRAMES: file }, stdio: 'ignore' });
  frames = readFileSync(file, 'utf8').trim().split('\n').map((l) => JSON.parse(l));
} finally {
  rmSync(scratch, { recursive: true, force: true });
}

const serve = await startServe();
const browser = await launchBrowser();
try {
  const page = await openPage(browser, serve.url, { width, height }, dpr);
  const result = await page.evaluate(async ({ frames, seconds, fixed }) => {
    const view = window.quokka.boardView;
    if (fixed) {
      view.adapt = () => {};
      view.useAntialias(true);
      view.setRatio(view.bestRatio);
    }
    const push = view.push.bind(view);
    view.push = () => {}; // the live game has no balls; the replay stands in for it
    let i = 0;
    const t0 = performance.now() / 1000;
    const timer = setInterval(() => {
      const f = frames[i % frames.length];
      push({ ...f, balls: f.balls.slice(0, 200), t: t0 + i / 60 });
      i++;
    }, 1000 / 60);
    await new Promise((r) => setTimeout(r, 1000));
    const times = [];
    let last = performance.now();
    await new Promise((resolve) => {
      const end = last + seconds * 1000;
      const tick = (now) => {
        times.push(now - last);
        last = now;
        if (now < end) requestAnimationFrame(tick);
        else resolve();
      };
      requestAnimationFrame(tick);
    });
    clearInterval(timer);
    times.sort((a, b) => a - b);
    const mean = times.reduce((a, b) => a + b, 0) / times.length;
    return {
      frames: times.length, balls: window.quokka.ballsDrawn, fps: 1000 / mean,
      pixels: `${document.getElementById('board').width}x${document.getElementById('board').height}`,
      antialias: view.antialias,
      median_ms: times[times.length >> 1], p95_ms: times[Math.floor(times.length * 0.95)],
      over_20ms: times.filter((t) => t > 20).length / times.length,
    };
  }, { frames, seconds, fixed });
  console.log(`page ${width}x${height} at ${dpr}x${fixed ? ' fixed' : ''} (${result.pixels} pixels drawn, antialias ${result.antialias}), ${result.balls} balls: ${result.fps.toFixed(1)} fps, frame median ` +
    `${result.median_ms.toFixed(1)} ms, p95 ${result.p95_ms.toFixed(1)} ms, ${(100 * result.over_20ms).toFixed(1)}% of frames over 20 ms`);
} finally {
  await browser.close();
  await serve.stop();
}
