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

// Share of the board canvas the 3D scene drew (the canvas is transparent elsewhere).
function drawnShare(page) {
  return page.evaluate(() => {
    const src = document.getElementById('board');
    const c = document.createElement('canvas');
    c.width = src.width;
    c.height = src.height;
    const g = c.getContext('2d');
    g.drawImage(src, 0, 0);
    const px = g.getImageData(0, 0, c.width, c.height).data;
    let drawn = 0;
    for (let i = 3; i < px.length; i += 4) if (px[i] > 0) drawn++;
    return drawn / (px.length / 4);
  });
}

// A raw request, so the path reaches the server exactly as written.
function rawGet(port, target) {
  return new Promise((resolve, reject) => {
    const sock = net.connect(port, '127.0.0.1', () => sock.write(`GET ${target} HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n`));
    let data = '';
    sock.on('data', (d) => { data += d; });
    sock.on('end', () => resolve(data));
    sock.on('error', reject);
  });
}

describe('one game in the page', () => {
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
    // The ball lands in a hole, the basket or the catch-all, and the game's sound for it is heard.
    await page.waitForFunction(() => window.quokka.audio.played.length > 0, null, { timeout: 15000 });
    await screenshot(page, 'board.png');
    assert.deepEqual(page.errors, []);
  });

  test('balls move smoothly between the states of the stream', async () => {
    const drop = (await widget(page, 'DropBtn')).i;
    for (let i = 0; i < 5; i++) assert.equal(await tapApi(page, { id: drop }), 200);
    // Positions drawn in consecutive page frames step less than the ball's size.
    const steps = await page.evaluate(() => new Promise((resolve) => {
      const seen = [];
      const grab = () => {
        const m = window.quokka.boardView.coinBalls;
        const e = m.instanceMatrix.array;
        if (m.count > 0) seen.push([e[12], e[13], e[14]]);
        if (seen.length < 30) requestAnimationFrame(grab);
        else resolve(seen.slice(1).map((p, i) => Math.hypot(p[0] - seen[i][0], p[1] - seen[i][1], p[2] - seen[i][2])));
      };
      requestAnimationFrame(grab);
    }));
    assert.ok(Math.max(...steps) < 0.2, `largest step ${Math.max(...steps)}`);
    assert.ok(steps.filter((d) => d > 0).length > steps.length / 2, 'the balls move');
  });

  test('an open panel takes the taps; bad taps are refused and change nothing', async () => {
    const steps = await textOf(page, 'StepText');
    await page.click('[data-name=SettingBtn]');
    await page.waitForSelector('[data-name=SettingPanel]');
    await screenshot(page, 'settings.png');
    const drop = (await widget(page, 'DropBtn')).i;
    const caption = findWidgets(await sceneOf(page), 'Caption')[0].i;
    for (const [body, status] of [
      [{ id: drop }, 409], // under the open panel
      [{ id: 99999999 }, 404],
      [{ id: caption }, 404], // a text, not a widget one can tap
      [{ id: 'DropBtn' }, 400],
    ])
      assert.equal(await tapApi(page, body), status, JSON.stringify(body));
    const big = await page.evaluate(async (id) => (await fetch('api/tap', {
      method: 'POST', body: JSON.stringify({ id, text: 'x'.repeat(10000) }),
    })).status, drop);
    assert.equal(big, 413);
    assert.equal(await textOf(page, 'StepText'), steps);
    await page.click('[data-name=SettingPanel] [data-name=CloseBtn]');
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
    const openTasks = async () => {
      await page.click('[data-name=TaskBtn]');
      await page.waitForSelector('[data-name=TaskPanel]');
      return allTexts(await sceneOf(page)).filter((t) => /[a-zA-Zà-ú]{4}/.test(t));
    };
    const closeTasks = async () => {
      await page.click('[data-name=TaskPanel] [data-name=CloseBtn]');
      await page.waitForSelector('[data-name=TaskPanel]', { state: 'detached' });
    };
    const english = await openTasks();
    await closeTasks();
    await page.click('[data-name=SettingBtn]');
    await page.click('[data-name=LanguageBtn]');
    await page.click('[data-name=PortugueseItem]');
    await page.waitForFunction(() => document.querySelector('[data-name=PortugueseItem] [data-name=Mark]'));
    await screenshot(page, 'language.png');
    await page.click('[data-name=LanguagePanel] [data-name=CloseBtn]');
    for (const panel of ['LanguagePanel', 'SettingPanel'])
      if (await page.$(`[data-name=${panel}]`)) await page.click(`[data-name=${panel}] [data-name=CloseBtn]`);
    const portuguese = await openTasks();
    assert.notDeepEqual(portuguese, english);
    assert.ok(portuguese.length > 0);
    await closeTasks();
  });

  test('a slot spin ends on its icons and shows the reward panel', async () => {
    const drop = (await widget(page, 'DropBtn')).i;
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
    const before = allTexts(await sceneOf(page)).join('|');
    await page.reload();
    await page.waitForFunction(() => window.quokka && window.quokka.scene && window.quokka.boards > 2);
    const second = await openPage(browser, serve.url);
    const a = allTexts(await sceneOf(page)), b = allTexts(await sceneOf(second));
    assert.equal(a.join('|'), b.join('|'));
    assert.equal(a.filter((t) => /^\d+$/.test(t)).join(), before.split('|').filter((t) => /^\d+$/.test(t)).join());
    assert.ok(await drawnShare(second) > 0.2);
    await second.close();
  });
});

test('serve refuses a port already in use and a bad one', async () => {
  const first = await startServe();
  const port = new URL(first.url).port;
  try {
    await assert.rejects(startServe({ args: ['--port', port] }), /exited 1: .*cannot listen/);
    await assert.rejects(startServe({ args: ['--port', '99999'] }), /exited/);
  } finally {
    await first.stop();
  }
});
