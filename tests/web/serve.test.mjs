// The browser page of `quokka serve` as a player sees it, in headless chromium.
import assert from 'node:assert/strict';
import net from 'node:net';
import { after, before, describe, test } from 'node:test';

import { allTexts, findWidgets, launchBrowser, openPage, screenshot, startServe } from './harness.mjs';

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser?.close(); });

const sceneOf = (page) => page.evaluate(() => window.quokka.scene);
const widget = async (page, name) => findWidgets(await sceneOf(page), name)[0];
const textOf = async (page, name) => (await widget(page, name))?.t;
const topPanels = async (page) => (await sceneOf(page)).canvases[0].root.ch.map((c) => c.n);
const tapApi = (page, body) => page.evaluate((b) => window.quokka.tap(b), body);

// Closes whatever panel the game opened by itself (a slot reward after a ball in the basket),
// the one in front first. With `only`, the panels of those names alone.
async function closePanels(page, only = null) {
  for (let i = 0; i < 20; i++) {
    const modal = (await sceneOf(page)).canvases[0].root.ch.filter((c) => c.modal && (!only || only.test(c.n))).at(-1);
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

// A click on a button in an open panel. A slot reward the game owes opens by itself in front of
// any panel; it is collected first, and the click made again.
async function clickPast(page, selector) {
  for (let attempt = 0; attempt < 5; attempt++) {
    await closePanels(page, /RewardPanel$/);
    if (await page.click(selector, { timeout: 3000 }).then(() => true, () => false)) return;
  }
  throw new Error(`${selector} stays covered`);
}

// Opens a panel with a click on its button, as a player does. A slot reward the game owes (a ball
// fell in the basket) waits until no panel is open and then opens by itself, so it can come
// between closing the last panel and the click: it takes the click, or the game refuses the tap
// it covers. Then that panel is closed and the click made again.
async function openPanel(page, button, panel) {
  for (let attempt = 0; attempt < 5; attempt++) {
    await closePanels(page);
    const taps = await page.evaluate(() => window.quokka.taps.length);
    try {
      await page.click(button, { timeout: 5000 });
    } catch (e) {
      const covered = await page.evaluate((name) => window.quokka.scene.canvases[0].root.ch.some((c) => c.modal && c.n !== name), panel);
      if (!covered) throw e;
      continue; // the game's panel was over the button
    }
    const outcome = await page.waitForFunction(({ panel, taps }) => {
      if (document.querySelector(`[data-name=${panel}]`)) return 'open';
      if (window.quokka.taps.slice(taps).some((t) => t.status !== 200)) return 'refused';
      return window.quokka.scene.canvases[0].root.ch.some((c) => c.modal && c.n !== panel) && 'covered';
    }, { panel, taps });
    if ((await outcome.jsonValue()) === 'open') return;
  }
  throw new Error(`${panel} does not open`);
}

// A tap through the API; one refused under a panel the game opened by itself is made again
// once that panel is closed.
async function tapPast(page, id) {
  for (let attempt = 0; attempt < 5; attempt++) {
    const status = await tapApi(page, { id });
    if (status !== 409) return status;
    // The scene after a tap comes at once; a refusal with no panel in it stands.
    const covered = await page.waitForFunction(() => window.quokka.scene.canvases[0].root.ch.some((c) => c.modal),
      null, { timeout: 5000 }).then(() => true, () => false);
    if (!covered) return status;
    await closePanels(page);
  }
  return 409;
}

// Share of the board canvas the 3D scene drew: pixels that are not the clear colour.
function drawnShare(page) {
  return page.evaluate(() => {
    const src = document.getElementById('board');
    const c = document.createElement('canvas');
    c.width = src.width;
    c.height = src.height;
    const g = c.getContext('2d');
    g.drawImage(src, 0, 0);
    const px = g.getImageData(0, 0, c.width, c.height).data;
    const bg = [0x2a, 0x21, 0x50];
    let drawn = 0;
    for (let i = 0; i < px.length; i += 4)
      if (Math.abs(px[i] - bg[0]) + Math.abs(px[i + 1] - bg[1]) + Math.abs(px[i + 2] - bg[2]) > 40) drawn++;
    return drawn / (px.length / 4);
  });
}

// A raw request, so the path reaches the server exactly as written.
function rawGet(port, target) {
  return new Promise((resolve, reject) => {
    const sock = net.connect(port, '127.0.0.1', () => sock.write(`GET ${target} HTTP/1.1\r\nHost: 127.0.0.1:${port}\r\nConnection: close\r\n\r\n`));
    let data = '';
    sock.on('data', (d) => { data += d; });
    sock.on('end', () => resolve(data));
    sock.on('error', reject);
  });
}

describe('one game in the page', { timeout: 240000 }, () => {
  let serve, page;
  before(async () => {
    serve = await startServe();
    page = await openPage(browser, serve.url);
  });
  after(async () => { await serve?.stop(); });

  test('the disc is drawn, Drop drops a ball, the step counter falls and sound starts', async () => {
    assert.ok(await drawnShare(page) > 0.2, 'the disc covers much of the board');
    const holes = (await sceneOf(page)).holes;
    assert.equal(holes.length, 18);
    assert.equal(holes[0].r, 0, 'position 0 is a windfall hole');
    const steps = Number(await textOf(page, 'StepText'));
    assert.equal(await page.evaluate(() => window.quokka.audio.unlocked), false, 'no sound before a tap');
    await page.click('[data-name=DropBtn]');
    await page.waitForFunction(() => window.quokka.ballsDrawn >= 1);
    await page.waitForFunction((n) => {
      const walk = (w) => (w.n === 'StepText' ? w.t : (w.ch || []).map(walk).find((t) => t !== undefined));
      return Number(walk(window.quokka.scene.canvases[0].root)) === n - 1;
    }, steps);
    assert.equal(await page.evaluate(() => window.quokka.audio.unlocked), true, 'the first tap unlocks audio');
    // Balls land in holes (a ball in the catch-all makes no sound), and the game's sounds are heard.
    const drop = (await widget(page, 'DropBtn')).id;
    for (let i = 0; i < 4; i++) await tapApi(page, { id: drop });
    await page.waitForFunction(() => window.quokka.audio.played.length > 0, null, { timeout: 20000 });
    await screenshot(page, 'board.png');
    assert.deepEqual(page.errors, []);
  });

  test('the page places the main menu by the paths the stream names', async () => {
    const { names } = await sceneOf(page);
    const parts = await page.evaluate(async () => {
      const { FONT, LAYOUT } = await import('./layout.js');
      return [...new Set([...Object.keys(LAYOUT), ...Object.keys(FONT)])];
    });
    for (const part of parts) assert.match(names[part] ?? '', /^MainMenu\//, `the stream names the ${part}`);
    // The scene leaves the settings button at the middle of the top bar; the page moves it to the edge.
    const stage = await page.locator('#stage').boundingBox();
    const button = await page.locator('[data-name=MainMenu] [data-name=SettingBtn]').boundingBox();
    assert.ok(button.x + button.width / 2 > stage.x + 0.75 * stage.width, JSON.stringify({ stage, button }));
  });

  test('balls move smoothly between the states of the stream', async () => {
    const drop = (await widget(page, 'DropBtn')).id;
    for (let i = 0; i < 5; i++) assert.equal(await tapPast(page, drop), 200);
    // Over some page frames, balls are drawn between the states the stream brought, not only
    // on them (the page interpolates), and never outside what their states span. Every ball
    // drawn counts, each against its own states: under load a ball may leave the board before
    // a slow page has drawn it often, and a ball at rest is on its states whatever is drawn.
    const seen = await page.evaluate(() => new Promise((resolve) => {
      const view = window.quokka.boardView, between = [];
      let samples = 0;
      const until = performance.now() + 20000;
      const grab = () => {
        for (const [id, p] of view.drawn || []) {
          const states = [];
          for (const f of view.frames) for (const ball of f.balls) if (ball[0] === id) states.push(ball.slice(2));
          samples++;
          if (states.every((q) => Math.hypot(p[0] - q[0], p[1] - q[1], p[2] - q[2]) >= 1e-4)) between.push({ p, states });
        }
        if (between.length < 20 && performance.now() < until) requestAnimationFrame(grab);
        else resolve({ samples, between });
      };
      requestAnimationFrame(grab);
    }));
    assert.ok(seen.between.length > 0, `some of ${seen.samples} balls drawn fall between two states`);
    for (const { p, states } of seen.between) {
      assert.ok(states.length > 1, 'a ball drawn off its only state');
      for (const k of [0, 1, 2])
        assert.ok(p[k] >= Math.min(...states.map((q) => q[k])) - 1e-3 && p[k] <= Math.max(...states.map((q) => q[k])) + 1e-3,
          `a ball drawn outside its states: ${JSON.stringify({ p, states })}`);
    }
  });

  test('an open panel takes the taps; bad taps are refused and change nothing', async () => {
    await closePanels(page);
    const steps = await textOf(page, 'StepText');
    await openPanel(page, '[data-name=SettingBtn]', 'SettingPanel');
    await screenshot(page, 'settings.png');
    const drop = (await widget(page, 'DropBtn')).id;
    for (const [body, status] of [
      [{ id: drop }, 409], // under the open panel
      [{ id: 'MainMenu/NoSuchBtn' }, 404],
      [{ id: 'MoneyPanel/CoinBtn/Caption' }, 404], // a text, not a widget one can tap
      [{ id: 42 }, 400],
    ])
      assert.equal(await tapApi(page, body), status, JSON.stringify(body));
    assert.equal(await tapApi(page, { id: drop, text: 'x'.repeat(10000) }), 413);
    assert.equal(await textOf(page, 'StepText'), steps);
    // An address the game opens (privacy policy, terms) opens in a new tab, and the page links it.
    const popup = page.waitForEvent('popup', { timeout: 5000 }).catch(() => null);
    await clickPast(page, '[data-name=SettingPanel] [data-name=PrivacyBtn]');
    await page.waitForSelector('#toast.on a[target=_blank]');
    assert.match(await page.getAttribute('#toast a', 'href'), /^https:\/\/\S+/);
    await (await popup)?.close();
    await clickPast(page, '[data-name=SettingPanel] [data-name=CloseBtn]');
    await page.waitForSelector('[data-name=SettingPanel]', { state: 'detached' });
  });

  test('no file outside the page is served', async () => {
    const port = Number(new URL(serve.url).port);
    for (const target of ['/../../../../etc/passwd', '/%2e%2e/%2e%2e/%2e%2e/etc/passwd', '/img/..%2f..%2f..%2fCMakeLists.txt',
      '/sfx/../../CMakeLists.txt']) {
      const answer = await rawGet(port, target);
      assert.doesNotMatch(answer, /^HTTP\/1\.1 200/, target);
      assert.doesNotMatch(answer, /root:|cmake_minimum_required/, target);
    }
    assert.match(await rawGet(port, '/sfx/click.wav'), /^HTTP\/1\.1 200/);
  });

  test('settings switch the language and the texts change', async () => {
    const caption = () => page.textContent('[data-name=DropBtn]');
    await closePanels(page);
    const english = await caption();
    await openPanel(page, '[data-name=SettingBtn]', 'SettingPanel');
    const click = (selector) => clickPast(page, selector);
    await click('[data-name=LanguageBtn]');
    await click('[data-name=PortugueseItem]');
    await page.waitForFunction(() => document.querySelector('[data-name=PortugueseItem] [data-name=Mark]'));
    await screenshot(page, 'language.png');
    for (const panel of ['LanguagePanel', 'SettingPanel'])
      if (await page.$(`[data-name=${panel}]`)) await click(`[data-name=${panel}] [data-name=CloseBtn]`);
    await page.waitForSelector('[data-name=SettingPanel]', { state: 'detached' });
    const portuguese = await caption();
    assert.ok(english.trim() && portuguese.trim());
    assert.notEqual(portuguese, english);
  });

  test('a slot spin ends on its icons and shows the reward panel', async () => {
    await closePanels(page);
    const drop = (await widget(page, 'DropBtn')).id;
    let panel;
    for (let i = 0; i < 200 && !panel; i++) {
      await tapApi(page, { id: drop });
      await page.waitForTimeout(150);
      panel = (await topPanels(page)).find((n) => /RewardPanel/.test(n));
    }
    assert.ok(panel, 'a ball in the basket spins the slot machine, which ends on a reward');
    await page.waitForSelector(`[data-name=${panel}]`);
    const reels = (await sceneOf(page)).canvases[0].root.ch.find((c) => c.n === 'MainSlotMachine').ch;
    assert.equal(reels.length, 3);
    for (const window of reels) assert.match(window.ch[0].ch.at(-1).img, /^slot_icon_\d$/);
    await screenshot(page, 'reward.png');
  });

  test('a reload shows the same game and a second tab watches it', async () => {
    const steps = await textOf(page, 'StepText');
    const panels = await topPanels(page);
    await page.reload();
    await page.waitForFunction(() => window.quokka && window.quokka.scene && window.quokka.boards > 2);
    const second = await openPage(browser, serve.url, { width: 1280, height: 800 });
    for (const p of [page, second]) {
      assert.equal(await textOf(p, 'StepText'), steps);
      assert.deepEqual(await topPanels(p), panels);
      assert.equal(await p.textContent('[data-name=DropBtn]'), await page.textContent('[data-name=DropBtn]'));
    }
    assert.ok(await drawnShare(second) > 0.2);
    await screenshot(second, 'desktop.png');
    await second.close();
  });
});

test('serve refuses a port already in use and a bad one', async () => {
  const first = await startServe();
  const port = new URL(first.url).port;
  try {
    await assert.rejects(startServe({ args: ['--port', port] }), /exited 1: .*cannot listen/);
    await assert.rejects(startServe({ args: ['--port', '99999'] }), /exited [1-9]/);
  } finally {
    await first.stop();
  }
});
