// The game built as WebAssembly, measured in headless chromium in one run:
//  - the board's frame with 200 balls (bench/board.cpp's BM_FrameWithBalls) in the browser
//    against the native benchmark run now, as a ratio;
//  - the first load of dist/web from a plain static host on loopback: bytes gzipped as a host
//    would send them, and the time to the first board drawn; then the second (cached) load;
//  - the page's frame rate at 412x915 in software WebGL with 200 balls on the board (real
//    200-ball states from bench_web replayed at 60 a second, as bench/web-page.mjs does),
//    with the game playing in its worker beside it.
//   scripts/build-web.sh && cmake --build build-web --target quokka-bench && node bench/web-wasm.mjs
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { gzipSync } from 'node:zlib';

import { launchBrowser, startStatic } from '../tests/web/harness.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const webBuild = process.env.QUOKKA_WEB_BUILD || path.join(root, 'build-web');
const dist = process.env.QUOKKA_WEB_DIST || path.join(root, 'dist/web');
const balls = 200;

function nativeFrameMicros() {
  const out = execFileSync(path.join(root, 'build/bench_board'),
    [`--benchmark_filter=BM_FrameWithBalls/${balls}$`, '--benchmark_format=json', '--benchmark_min_time=2'],
    { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] });
  return JSON.parse(out).benchmarks[0].real_time;
}

const browser = await launchBrowser();
try {
  // 1. The frame, native then in the browser (the module needs isolation: this server sends it).
  const native = nativeFrameMicros();
  const benchHost = await startStatic(webBuild, {
    headers: { 'Cross-Origin-Opener-Policy': 'same-origin', 'Cross-Origin-Embedder-Policy': 'require-corp' },
  });
  const page = await browser.newPage();
  await page.goto(`${benchHost.url}quokka-bench.js`); // any page of the origin
  await page.setContent('<!doctype html><title>bench</title>');
  const wasm = await page.evaluate(async ({ balls }) => {
    await new Promise((resolve, reject) => {
      const s = document.createElement('script');
      s.src = 'quokka-bench.js';
      s.onload = resolve;
      s.onerror = reject;
      document.head.append(s);
    });
    const m = await createQuokkaBench({ mainScriptUrlOrBlob: 'quokka-bench.js' });
    m._quokka_bench_frame(balls, 120); // warm-up
    return m._quokka_bench_frame(balls, 600);
  }, { balls });
  await page.close();
  await benchHost.stop();
  console.log(`frame with ${balls} balls: native ${native.toFixed(0)} us, WebAssembly ${wasm.toFixed(0)} us, ` +
    `ratio ${(wasm / native).toFixed(2)} (goal: within 2)`);

  // 2. First and second load from a plain host.
  const files = JSON.parse(readFileSync(path.join(dist, 'files.json'), 'utf8'));
  const host = await startStatic(dist);
  const context = await browser.newContext({ viewport: { width: 412, height: 915 } });
  const game = await context.newPage();
  const t0 = Date.now();
  await game.goto(host.url);
  await game.waitForFunction(() => window.quokka?.boards > 0, null, { timeout: 120000 });
  const firstMs = Date.now() - t0;
  const fetched = [...new Set(host.requests)].map((r) => (r.endsWith('/') ? `${r}index.html` : r).slice(1));
  let raw = 0, gz = 0;
  for (const f of fetched) {
    try {
      const bytes = readFileSync(path.join(dist, f));
      raw += bytes.length;
      gz += gzipSync(bytes, { level: 6 }).length;
    } catch {}
  }
  const t1 = Date.now();
  await game.reload();
  await game.waitForFunction(() => window.quokka?.boards > 0, null, { timeout: 120000 });
  const secondMs = Date.now() - t1;
  console.log(`first load: ${fetched.length} files, ${(raw / 1e6).toFixed(2)} MB, ${(gz / 1e6).toFixed(2)} MB gzipped ` +
    `(${files.precache.length} kept for offline), ${firstMs} ms on loopback to the first board (one reload for the ` +
    `service worker included); second load from the cache ${secondMs} ms`);

  // 3. The page's frame rate with 200 balls.
  const scratch = mkdtempSync(path.join(tmpdir(), 'quokka-wasm-bench-'));
  let frames;
  try {
    const file = path.join(scratch, 'frames.jsonl');
    execFileSync(path.join(root, 'build/bench_web'), ['--benchmark_filter=BM_StreamShare'],
      { env: { ...process.env, QUOKKA_BENCH_FRAMES: file }, stdio: 'ignore' });
    frames = readFileSync(file, 'utf8').trim().split('\n').map((l) => JSON.parse(l));
  } finally {
    rmSync(scratch, { recursive: true, force: true });
  }
  const result = await game.evaluate(async ({ frames, balls }) => {
    const view = window.quokka.boardView;
    const push = view.push.bind(view);
    view.push = () => {};
    let i = 0;
    const t0 = performance.now() / 1000;
    const timer = setInterval(() => {
      const f = frames[i % frames.length];
      push({ ...f, balls: f.balls.slice(0, balls), t: t0 + i / 60 });
      i++;
    }, 1000 / 60);
    await new Promise((r) => setTimeout(r, 1000));
    const times = [];
    let last = performance.now();
    await new Promise((resolve) => {
      const end = last + 10000;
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
    return { drawn: window.quokka.ballsDrawn, fps: 1000 / mean, p95: times[Math.floor(times.length * 0.95)],
      worker: window.quokka.source.perf };
  }, { frames, balls });
  console.log(`page 412x915, ${result.drawn} balls drawn: ${result.fps.toFixed(1)} fps, p95 frame ${result.p95.toFixed(1)} ms; ` +
    `the game's own frame in its worker ${result.worker?.meanMs.toFixed(2)} ms mean`);
  await context.close();
  await host.stop();
} finally {
  await browser.close();
}
