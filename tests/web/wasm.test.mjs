// The game built as WebAssembly (scripts/build-web.sh), served by a plain static file server
// (no /api, no headers of ours), played in headless chromium as a player would.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, describe, test } from 'node:test';

import { binary, findWidgets, launchBrowser, launchProfile, screenshot, startStatic } from './harness.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const dist = process.env.QUOKKA_WEB_DIST || path.join(root, 'dist/web');

const sceneOf = (page) => page.evaluate(() => window.quokka.scene);
const textOf = async (page, name) => findWidgets(await sceneOf(page), name)[0]?.t;
const tapApi = (page, body) => page.evaluate((b) => window.quokka.tap(b), body);
const topPanels = async (page) => (await sceneOf(page)).canvases[0].root.ch.map((c) => c.n);
// What a reload must bring back: the coins, the balls left, the fever meter and the slot spins.
const counters = async (page) => Object.fromEntries(await Promise.all(
  ['CoinBtn', 'StepText', 'DogProgressText', 'LhjCountText'].map(async (n) => {
    const w = findWidgets(await sceneOf(page), n)[0];
    const text = w?.t ?? (w?.ch || []).map((c) => c.t).find((t) => t !== undefined);
    return [n, text];
  })));

async function waitForGame(page) {
  await page.waitForFunction(() => window.quokka?.scene && window.quokka.boards > 2, null, { timeout: 60000 });
}

async function closePanels(page) {
  for (let i = 0; i < 20; i++) {
    const modal = (await sceneOf(page)).canvases[0].root.ch.find((c) => c.modal);
    if (!modal) return;
    const buttons = [];
    const walk = (n) => { if (n.tap) buttons.push(n); (n.ch || []).forEach(walk); };
    walk(modal);
    const close = buttons.find((b) => /^Close/.test(b.n)) || buttons[0];
    if (close) await tapApi(page, { id: close.id });
    await page.waitForTimeout(700);
  }
  throw new Error('a panel stays open');
}

describe('the game built as WebAssembly', { skip: !existsSync(path.join(dist, 'quokka.wasm')) && `no ${dist}: run scripts/build-web.sh` }, () => {
  let browser, host, context, page;
  before(async () => {
    host = await startStatic(dist);
    browser = await launchBrowser();
    context = await browser.newContext({ viewport: { width: 412, height: 915 } });
    page = await context.newPage();
    page.errors = [];
    page.on('pageerror', (e) => page.errors.push(e.message));
  });
  after(async () => {
    await browser?.close();
    await host?.stop();
  });

  test('loads with progress from a host that sends no isolation headers, and draws the board', async () => {
    await page.goto(host.url);
    await waitForGame(page);
    assert.equal(await page.evaluate(() => self.crossOriginIsolated), true, 'the service worker isolates the page');
    const statuses = await page.evaluate(() => window.quokka.source.statuses);
    const progress = statuses.filter((s) => s.detail && typeof s.detail === 'object');
    assert.ok(progress.length > 1, 'the loading screen counts the bytes');
    const last = progress.at(-1).detail;
    assert.ok(last.loaded > 0.9 * last.total && last.loaded <= last.total, JSON.stringify(last));
    assert.equal(statuses.at(-1).kind, 'live');
    assert.equal(await page.locator('#loading').count(), 0, 'the loading screen is gone once the game plays');
    assert.equal((await sceneOf(page)).holes.length, 18);
    assert.equal(await page.getAttribute('link[rel=manifest]', 'href'), 'manifest.webmanifest');
    await page.waitForTimeout(2000);
    await screenshot(page, 'wasm-phone.png');
  });

  test('balls drop, a spin pays, and a reload finds the same coins, balls and counters', async () => {
    const steps = Number(await textOf(page, 'StepText'));
    await page.click('[data-name=DropBtn]');
    await page.waitForFunction(() => window.quokka.ballsDrawn >= 1);
    const drop = findWidgets(await sceneOf(page), 'DropBtn')[0].id;
    let panel;
    for (let i = 0; i < 200 && !panel; i++) {
      await tapApi(page, { id: drop });
      await page.waitForTimeout(150);
      panel = (await topPanels(page)).find((n) => /RewardPanel/.test(n));
    }
    assert.ok(panel, 'a ball in the basket spins the slot machine, which ends on a reward');
    assert.ok(await page.evaluate(() => window.quokka.audio.played.length > 0), "the game's sounds reach the page");
    await page.waitForSelector(`[data-name=${panel}]`);
    await screenshot(page, 'wasm-reward.png');
    await closePanels(page);
    assert.ok(Number(await textOf(page, 'StepText')) < steps, 'the balls dropped are gone from the tube');
    // Hidden, the game stops as an app in the background does; shown, it goes on.
    const setVisible = (visible) => page.evaluate((v) => {
      Object.defineProperty(document, 'visibilityState', { value: v ? 'visible' : 'hidden', configurable: true });
      document.dispatchEvent(new Event('visibilitychange'));
    }, visible);
    await setVisible(false);
    await page.waitForTimeout(300);
    const stopped = await page.evaluate(() => window.quokka.boards);
    await page.waitForTimeout(700);
    assert.equal(await page.evaluate(() => window.quokka.boards), stopped, 'no frames while hidden');
    await setVisible(true);
    await page.waitForFunction((n) => window.quokka.boards > n + 10, stopped);
    // Let the balls on the board settle and the frame's store reach the browser's storage.
    await page.waitForTimeout(4000);
    const before = await counters(page);
    assert.ok(Number(String(before.CoinBtn).replace(/\D/g, '')) > 0, `coins were won: ${JSON.stringify(before)}`);
    await page.reload();
    await waitForGame(page);
    await page.waitForTimeout(1000);
    assert.deepEqual(await counters(page), before);
    assert.deepEqual(page.errors, []);
  });

  test('a second tab is told the game is open elsewhere; a second load with the network cut plays', async () => {
    const second = await context.newPage({ viewport: { width: 1280, height: 800 } });
    await second.goto(host.url);
    await second.waitForFunction(() => window.quokka?.source?.statuses.some((s) => s.kind === 'lost'));
    assert.match(await second.textContent('#status'), /open in another tab/);
    await page.close();
    host.offline();
    const seen = host.requests.length;
    await second.reload();
    await waitForGame(second);
    assert.equal(host.requests.length, seen, 'nothing reached the host');
    const steps = Number(await textOf(second, 'StepText'));
    await second.click('[data-name=DropBtn]');
    await second.waitForFunction((n) => {
      const walk = (w) => (w.n === 'StepText' ? w.t : (w.ch || []).map(walk).find((t) => t !== undefined));
      return Number(walk(window.quokka.scene.canvases[0].root)) === n - 1;
    }, steps);
    await screenshot(second, 'wasm-desktop-offline.png');
    host.offline(false);
  });

  // quokka run's new install with no network, from a fixed device time, played by the scripted
  // player of the seed: the browser build plays it with the same loop, and must give the same game.
  test('the same seed and taps give the same game as the native build', async () => {
    const probe = await context.newPage();
    await probe.goto(`${host.url}files.json`); // a page of the origin, isolated by the service worker
    await probe.evaluate(() => new Promise((resolve, reject) => {
      const s = document.createElement('script');
      s.src = 'quokka.js';
      s.onload = resolve;
      s.onerror = reject;
      document.head.append(s);
    }));
    for (const [seed, seconds] of [[7, 60], [3, 600]]) {
      const native = JSON.parse(execFileSync(binary, ['run', '--seed', String(seed), '--time', String(seconds),
        '--offline', '--start', '2027-01-05 09:00', '--json'], { encoding: 'utf8' }));
      const browser = JSON.parse(await probe.evaluate(async ([seed, seconds]) => {
        const m = await createQuokka({ mainScriptUrlOrBlob: 'quokka.js' });
        // The sounds, as the game's worker puts them beside the packaged data.
        m.FS.mkdirTree('/data/SFX');
        for (const f of (await (await fetch('files.json')).json()).precache.filter((n) => n.startsWith('sfx/')))
          m.FS.writeFile(`/data/SFX/${decodeURIComponent(f.slice(4))}`, new Uint8Array(await (await fetch(f)).arrayBuffer()));
        const ticks = (Date.UTC(2027, 0, 5, 9, 0) + 62135596800000) * 1e4; // local ticks of the start
        const dir = m._malloc(64);
        m.stringToUTF8(`/tmp/parity-${seed}`, dir, 64);
        return m.UTF8ToString(m._quokka_parity_run(seed, seconds, ticks, dir));
      }, [seed, seconds]));
      for (const key of ['frames', 'start', 'end', 'totals', 'balls', 'slot_outcomes', 'taps', 'no_ball_seconds'])
        assert.deepEqual(browser[key], native[key], `seed ${seed}, ${seconds} s: ${key}`);
      assert.ok(native.totals.spins > 0 && native.balls.entered_board > 0, 'the run played');
    }
    await probe.close();
  });

  test('a phone can add it to its home screen: the browser finds nothing against installing it', async () => {
    const profile = mkdtempSync(path.join(tmpdir(), 'quokka-profile-'));
    const player = await launchProfile(profile, { width: 412, height: 915 });
    try {
      const p = await player.newPage();
      await p.goto(host.url);
      await waitForGame(p);
      const cdp = await player.newCDPSession(p);
      assert.deepEqual((await cdp.send('Page.getInstallabilityErrors')).installabilityErrors, []);
      const manifest = JSON.parse((await cdp.send('Page.getAppManifest')).data);
      assert.equal(manifest.display, 'standalone');
    } finally {
      await player.close();
      rmSync(profile, { recursive: true, force: true });
    }
  });
});
