// The page as players on phones, tablets and desktops see it, in headless chromium: fitted to the
// screen, played by keyboard, its dialogs in front and taking input, its words in Portuguese.
import assert from 'node:assert/strict';
import { rmSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, describe, test } from 'node:test';

import { findWidgets, launchBrowser, openPage, screenshot, startServe } from './harness.mjs';

const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
// A paying player of the earlier version has every main-screen control: wallet with cash,
// tasks, cash out, the lucky spin.
const PAID = ['--install', `campaign:${path.join(root, 'data/campaigns/paid.json')}`, '--veteran'];

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser?.close(); });

const sceneOf = (page) => page.evaluate(() => window.quokka.scene);
const widget = async (page, name) => findWidgets(await sceneOf(page), name)[0];
const topPanels = async (page) => (await sceneOf(page)).canvases[0].root.ch.map((c) => c.n);
const loaded = (page) => page.waitForSelector('#splash', { state: 'hidden' });

// Closes what the game opened by itself (a welcome reward) with Esc, as a player at a keyboard does.
async function closeAll(page) {
  for (let i = 0; i < 10; i++) {
    if (!(await sceneOf(page)).canvases[0].root.ch.some((c) => c.modal)) return;
    await page.keyboard.press('Escape');
    await page.waitForTimeout(500);
  }
  throw new Error(`a panel stays open: ${await topPanels(page)}`);
}

// A click in an open panel. A slot reward the game owes (a ball fell in the basket) opens by itself
// in front of any panel: it is closed with Esc, and the click made again.
async function clickPast(page, selector) {
  for (let attempt = 0; attempt < 5; attempt++) {
    if (await page.click(selector, { timeout: 3000 }).then(() => true, () => false)) return;
    const front = (await sceneOf(page)).canvases[0].root.ch.filter((c) => c.modal).at(-1);
    if (front && /RewardPanel$/.test(front.n)) await page.keyboard.press('Escape');
    await page.waitForTimeout(500);
  }
  throw new Error(`${selector} stays covered`);
}

const inside = (r, box) => r.x >= box.x - 1 && r.y >= box.y - 1 && r.x + r.w <= box.x + box.w + 1 && r.y + r.h <= box.y + box.h + 1;
const meets = (a, b) => a.x < b.x + b.w && b.x < a.x + a.w && a.y < b.y + b.h && b.y < a.y + a.h;

describe('the page on every screen', { timeout: 300000 }, () => {
  let serve;
  before(async () => { serve = await startServe({ args: PAID }); });
  after(async () => { await serve?.stop(); });

  for (const [width, height] of [[360, 800], [412, 915], [768, 1024], [1280, 800]])
    test(`${width}x${height}: the whole disc, every control beside it, nothing cut`, async () => {
      const page = await openPage(browser, serve.url, { width, height });
      await loaded(page);
      await closeAll(page);
      await page.waitForTimeout(500); // the view reads the scene twice a second
      const shot = await screenshot(page, `fit-${width}x${height}.png`);
      const { stage, board, controls } = await page.evaluate(() => window.quokka.layout());
      const names = new Set(controls.map((c) => c.name));
      for (const name of ['DropBtn', 'StepText', 'SettingBtn', 'TaskBtn', 'CashOutBtn', 'LuckySpinBtn', 'CoinBtn', 'CashBtn',
        'DogProgress', 'Icon(Clone)', 'mute'])
        assert.ok(names.has(name), `${name} is laid out (${[...names]})`);
      assert.ok(inside(board, stage), `the disc is cut: ${JSON.stringify({ board, stage })}`);
      assert.ok(board.w > 0.6 * stage.w, `the disc is small: ${board.w} of ${stage.w}`);
      for (const c of controls) {
        assert.ok(inside(c, stage), `${c.name} is cut: ${JSON.stringify({ c, stage })} (${shot})`);
        assert.ok(!meets(c, board), `${c.name} lies on the disc: ${JSON.stringify({ c, board })} (${shot})`);
      }
      // No two controls of the main screen run into each other. A part of one widget, or one
      // centred on another (a caption on its button, a count on its bar), is meant to be there.
      const centredOn = (a, b) => inside({ x: a.x + a.w / 2, y: a.y + a.h / 2, w: 0, h: 0 }, b);
      for (const a of controls)
        for (const b of controls)
          if (a !== b && a.name !== b.name && meets(a, b) && !centredOn(a, b) && !centredOn(b, a))
            assert.fail(`${a.name} and ${b.name} overlap: ${JSON.stringify({ a, b })} (${shot})`);
      assert.deepEqual(page.errors, []);
      await page.close();
    });

  test('the board is drawn at the device pixel ratio, with antialiasing', async () => {
    const page = await browser.newPage({ viewport: { width: 412, height: 915 }, deviceScaleFactor: 3 });
    await page.goto(serve.url);
    await page.waitForFunction(() => window.quokka?.boards > 2);
    // The page aims at the device's pixels (within its pixel budget), and draws at what its
    // frame time allows now: a loaded machine may hold it lower.
    const drawn = await page.evaluate(() => {
      const c = document.getElementById('board'), view = window.quokka.boardView;
      return { width: c.width, css: c.getBoundingClientRect().width, best: view.bestRatio, now: view.pixelRatio,
        aa: c.getContext('webgl2').getContextAttributes().antialias };
    });
    assert.ok(drawn.best >= 2, `aims at ${drawn.best} pixels a CSS pixel`);
    assert.ok(drawn.now >= 1 && drawn.now <= drawn.best, JSON.stringify(drawn));
    assert.equal(drawn.width, Math.round(drawn.css * drawn.now));
    assert.equal(drawn.aa, true);
    await screenshot(page, 'fit-412x915@3.png');
    await page.close();
  });

  test('a phone on its side is asked to turn; a desktop is not', async () => {
    for (const [options, asked] of [[{ viewport: { width: 800, height: 360 }, isMobile: true, hasTouch: true }, true],
      [{ viewport: { width: 1280, height: 800 } }, false]]) {
      const page = await browser.newPage(options);
      await page.goto(serve.url);
      await page.waitForFunction(() => window.quokka);
      assert.equal(await page.isVisible('#turn'), asked, JSON.stringify(options));
      if (asked) await screenshot(page, 'turn.png');
      await page.close();
    }
  });
});

// The page's socket played by the test: a button is drawn (captioned by its name) before the
// view has read it, and so comes with no id until a later scene.
describe('a click on a button the view has not read yet', { timeout: 120000 }, () => {
  let serve;
  before(async () => { serve = await startServe(); });
  after(async () => { await serve?.stop(); });

  const button = (id) => (id ? { id, tap: 1, cap: 'Go' } : { cap: 'Go' });
  const scene = (id) => ({ canvases: [{ order: 0, root: { i: 1, n: 'Canvas', w: 1080, h: 1920, ch: [
    { i: 2, n: 'Menu', w: 1080, h: 1920, ch: [{ i: 3, n: 'GoBtn', btn: 1, x: 0, y: 0, w: 400, h: 160, ...button(id) }] }] } }] });

  async function mocked() {
    const page = await browser.newPage({ viewport: { width: 412, height: 915 } });
    page.errors = [];
    page.on('pageerror', (e) => page.errors.push(e.message));
    const sent = [];
    let socket;
    await page.routeWebSocket(/\/api\/ws/, (ws) => {
      socket = ws;
      ws.onMessage((m) => sent.push(JSON.parse(m)));
      ws.send(JSON.stringify({ e: 'scene', d: scene(null) }));
      ws.send(JSON.stringify({ e: 'board', d: { t: 0 } }));
    });
    await page.goto(serve.url);
    await loaded(page);
    return { page, sent, say: (m) => socket.send(JSON.stringify(m)) };
  }

  test('waits for the scene that names it, then taps it once', async () => {
    const { page, sent, say } = await mocked();
    await page.click('[data-name=GoBtn]');
    await page.waitForTimeout(300);
    assert.deepEqual(sent, []); // nothing to tap it by yet
    say({ e: 'scene', d: scene('Menu/GoBtn') });
    await page.waitForFunction(() => document.querySelector('[data-name=GoBtn]')?.dataset.id);
    await new Promise((r) => setTimeout(r, 300));
    assert.deepEqual(sent.map((m) => m.id), ['Menu/GoBtn']);
    say({ e: 'tap', n: sent[0].n, status: 200 });
    await page.waitForFunction(() => window.quokka.taps.length === 1);
    assert.deepEqual(await page.evaluate(() => window.quokka.taps), [{ id: 'Menu/GoBtn', status: 200 }]);
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test('is refused in words when the view never reads it, and not made later', async () => {
    const { page, sent, say } = await mocked();
    await page.click('[data-name=GoBtn]');
    await page.waitForSelector('#toast.on');
    assert.equal(await page.textContent('#toast'), 'That is not available right now');
    say({ e: 'scene', d: scene('Menu/GoBtn') });
    await page.waitForFunction(() => document.querySelector('[data-name=GoBtn]')?.dataset.id);
    await new Promise((r) => setTimeout(r, 300));
    assert.deepEqual(sent, []);
    assert.deepEqual(page.errors, []);
    await page.close();
  });
});

describe('playing the page', { timeout: 300000 }, () => {
  let serve, page, kept;
  before(async () => {
    serve = await startServe({ args: PAID });
    // One context for the page and the second tabs, which share its storage and sound channel.
    const context = await browser.newContext({ viewport: { width: 412, height: 915 } });
    page = await context.newPage();
    page.errors = [];
    page.on('pageerror', (e) => page.errors.push(e.message));
    await page.goto(serve.url);
    await loaded(page);
  });
  after(async () => {
    await serve?.stop();
    if (kept) rmSync(kept, { recursive: true, force: true });
  });

  test('a task reward opens in front of the task list and its Collect takes a click', async () => {
    await closeAll(page);
    await clickPast(page, '[data-name=TaskBtn]');
    const claim = page.locator('[data-name=TaskPanel] [data-name=ClaimBtn]:not(.off)').first();
    await claim.click();
    await page.waitForSelector('[data-name=ShowRewardPanel] [data-name=CloseBtn]');
    await page.waitForTimeout(600);
    await screenshot(page, 'task-reward.png');
    const panels = await topPanels(page);
    assert.ok(panels.indexOf('ShowRewardPanel') > panels.indexOf('TaskPanel'), `the reward is behind: ${panels}`);
    // A real click at the button's place: whatever lies over it takes it otherwise.
    const taps = await page.evaluate(() => window.quokka.taps.length);
    await page.click('[data-name=ShowRewardPanel] [data-name=CloseBtn]');
    await page.waitForSelector('[data-name=ShowRewardPanel]', { state: 'detached' });
    assert.deepEqual((await page.evaluate((n) => window.quokka.taps.slice(n), taps)).map((t) => t.status), [200]);
    await page.click('[data-name=TaskPanel] [data-name=CloseBtn]');
    await page.waitForSelector('[data-name=TaskPanel]', { state: 'detached' });
  });

  test('keyboard: the keys are shown, Space drops, a key opens its panel, Esc closes it', async () => {
    await closeAll(page);
    const drop = await widget(page, 'DropBtn');
    assert.equal(await page.textContent('[data-name=DropBtn] > .key'), drop.key);
    assert.ok(await page.isVisible('[data-name=DropBtn] > .key'));
    const taps = await page.evaluate(() => window.quokka.taps.length);
    await page.keyboard.press('Space');
    await page.waitForFunction(({ n, id }) => window.quokka.taps.slice(n).some((t) => t.id === id), { n: taps, id: drop.id },
      { timeout: 5000 }).catch(() => {});
    const made = await page.evaluate((n) => window.quokka.taps.slice(n), taps);
    assert.deepEqual(made, [{ id: drop.id, status: 200 }], JSON.stringify({ made, panels: await topPanels(page) }));
    await page.waitForFunction(() => window.quokka.ballsDrawn >= 1);
    await closeAll(page); // the ball may have won a slot reward
    const settings = await widget(page, 'SettingBtn');
    await page.keyboard.press(settings.key);
    await page.waitForSelector('[data-name=SettingPanel]');
    // The panel's title is drawn, and a card behind its buttons.
    const title = (await sceneOf(page)).canvases[0].root.ch.find((c) => c.n === 'SettingPanel').title;
    assert.ok(title);
    assert.ok(await page.isVisible(`[data-name=SettingPanel] :text-is("${title}")`), title);
    assert.ok(await page.isVisible('[data-name=SettingPanel] > .card'));
    await screenshot(page, 'keyboard-settings.png');
    await page.keyboard.press('Escape');
    await page.waitForSelector('[data-name=SettingPanel]', { state: 'detached' });
  });

  test('the lucky-spin name field takes a click and typing, and the name shows as typed', async () => {
    await closeAll(page);
    await clickPast(page, '[data-name=LuckySpinBtn]');
    await clickPast(page, '[data-name=EditNameBtn]');
    await page.click('[data-name=NameInput] input'); // fails when anything lies over the field
    await page.keyboard.press('Control+A');
    const name = '<b><size=300>Ze'; // the field takes 16 bytes
    await page.keyboard.type(name);
    await page.keyboard.press('Enter');
    await clickPast(page, '[data-name=ConfirmNameBtn]');
    await page.waitForSelector('[data-name=NamePanel]', { state: 'detached' });
    await page.waitForFunction((n) => document.querySelector('[data-name=UserNameText] > .txt')?.textContent === n, name);
    assert.equal(await page.$$eval('[data-name=UserNameText] .txt b, [data-name=UserNameText] .txt span', (e) => e.length), 0);
    // No board under the lucky spin: its own backdrop.
    assert.equal(await page.evaluate(() => getComputedStyle(document.getElementById('board')).visibility), 'hidden');
    await screenshot(page, 'lucky-spin.png');
    await clickPast(page, '[data-name=ProductRewardPanel] [data-name=CloseBtn]');
    await page.waitForSelector('[data-name=MainMenu]');
  });

  test('in Portuguese: the page\'s own words, refusals in words, the next visit\'s loading screen', async () => {
    await closeAll(page);
    await clickPast(page, '[data-name=SettingBtn]');
    await clickPast(page, '[data-name=LanguageBtn]');
    await clickPast(page, '[data-name=PortugueseItem]');
    await page.waitForFunction(() => window.quokka.scene.words?.soundHint === 'Toque para ligar o som');
    for (const [selector, text] of [['#sound-hint', 'Toque para ligar o som'], ['#fever-banner', 'Febre'],
      ['#loading-text', 'Conectando…'], ['#status', 'Conexão perdida. Reconectando…']])
      assert.equal(await page.textContent(selector), text, selector);
    assert.equal(await page.getAttribute('#mute', 'aria-label'), 'Som: ligado');
    // A tap the game refuses (under the open panel) is said in words, not as a code.
    const drop = (await widget(page, 'DropBtn')).id;
    assert.equal(await page.evaluate((id) => window.quokka.tap({ id }), drop), 409);
    assert.equal(await page.textContent('#toast'), 'Isso não está disponível agora');
    await screenshot(page, 'portuguese.png');
    for (const panel of ['LanguagePanel', 'SettingPanel'])
      if (await page.$(`[data-name=${panel}]`)) await clickPast(page, `[data-name=${panel}] [data-name=CloseBtn]`);
    // A new visit that cannot reach the game yet speaks the player's language at once.
    const next = await page.context().newPage();
    await next.routeWebSocket(/\/api\/ws/, (ws) => ws.close());
    await next.goto(serve.url);
    assert.equal(await next.textContent('#loading-text'), 'Conectando…');
    assert.ok(await next.isVisible('#splash'));
    await next.close();
  });

  test('a hidden tab and a muted one are silent; the tab in sight takes the sound from another', async () => {
    const state = (p) => p.evaluate(() => ({ silent: window.quokka.audio.silent, context: window.quokka.audio.context?.state }));
    await closeAll(page);
    await page.click('#stage', { position: { x: 5, y: 450 } }); // a gesture: sound may start
    assert.equal((await state(page)).silent, false);
    await page.evaluate(() => {
      Object.defineProperty(document, 'hidden', { configurable: true, get: () => true });
      document.dispatchEvent(new Event('visibilitychange'));
    });
    await page.waitForFunction(() => window.quokka.audio.context.state === 'suspended');
    await page.evaluate(() => {
      Object.defineProperty(document, 'hidden', { configurable: true, get: () => false });
      document.dispatchEvent(new Event('visibilitychange'));
    });
    await page.waitForFunction(() => window.quokka.audio.context.state === 'running');
    // A second tab of the game takes the sound when played; the first falls silent.
    const second = await page.context().newPage();
    await second.goto(serve.url);
    await second.waitForFunction(() => window.quokka?.boards > 2);
    await second.click('#stage', { position: { x: 5, y: 450 } });
    await page.waitForFunction(() => window.quokka.audio.silent);
    assert.equal((await state(second)).silent, false);
    await second.close();
    // The mute button is at hand and kept.
    await page.click('#mute');
    assert.equal((await state(page)).silent, true);
    assert.equal(await page.getAttribute('#mute', 'aria-pressed'), 'true');
    await page.reload();
    await page.waitForFunction(() => window.quokka?.scene);
    assert.equal(await page.getAttribute('#mute', 'aria-pressed'), 'true');
    await page.click('#mute');
    assert.equal(await page.getAttribute('#mute', 'aria-pressed'), 'false');
  });

  test('a lost server is said in words and the page comes back by itself', async () => {
    const dir = serve.dir, url = new URL(serve.url);
    await serve.stop({ keep: true });
    kept = dir;
    await page.waitForSelector('#lost.on');
    await screenshot(page, 'lost.png');
    serve = await startServe({ dataDir: dir, args: ['--port', url.port, ...PAID] });
    await page.waitForSelector('#lost', { state: 'hidden', timeout: 30000 });
    assert.deepEqual(page.errors, []);
  });
});
