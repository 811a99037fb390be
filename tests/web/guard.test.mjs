// Nobody but the player's own page acts in `quokka serve`: other sites, other names, the network.
import assert from 'node:assert/strict';
import http from 'node:http';
import { after, before, describe, test } from 'node:test';

import {
  findWidgets, launchBrowser, openPage, rawRequest, screenshot, socketRequest, startServe, statusOf, tokenOf,
} from './harness.mjs';

const sceneOf = (page) => page.evaluate(() => window.quokka.scene);
const widget = async (page, name) => findWidgets(await sceneOf(page), name)[0];
const topPanels = async (page) => (await sceneOf(page)).canvases[0].root.ch.map((c) => c.n);

// Another site on this machine: a page that tries everything a page may do against the game.
function attackerSite(target, ids) {
  const html = `<!doctype html><html><body>
<iframe name="sink"></iframe>
<form id="f" method="POST" enctype="text/plain" action="${target}api/tap" target="sink">
  <input type="hidden" name='{"id": "${ids.settings}", "x": "' value='"}'>
</form>
<script>
window.result = (async () => {
  const out = {};
  for (const id of [${JSON.stringify(ids.settings)}, ${JSON.stringify(ids.drop)}])
    await fetch('${target}api/tap', { method: 'POST', mode: 'no-cors', headers: { 'Content-Type': 'text/plain' },
      body: JSON.stringify({ id }) }).catch(() => {});
  document.getElementById('f').submit();
  out.page = await fetch('${target}').then((r) => r.text()).then(() => 'read', () => 'refused');
  out.socket = await new Promise((resolve) => {
    const ws = new WebSocket('${target.replace('http', 'ws')}api/ws?k=guess');
    ws.onopen = () => { ws.send(JSON.stringify({ n: 1, id: ${JSON.stringify(ids.settings)} })); resolve('open'); };
    ws.onerror = () => resolve('refused');
  });
  await new Promise((r) => setTimeout(r, 1500));
  return out;
})();
</script></body></html>`;
  const server = http.createServer((req, res) => {
    res.writeHead(200, { 'Content-Type': 'text/html' });
    res.end(html);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

let browser;
before(async () => { browser = await launchBrowser(['--host-resolver-rules=MAP evil.example 127.0.0.1']); });
after(async () => { await browser?.close(); });

describe('the player alone plays', { timeout: 240000 }, () => {
  let serve, page, port;
  before(async () => {
    serve = await startServe();
    port = Number(new URL(serve.url).port);
    page = await openPage(browser, serve.url);
  });
  after(async () => { await serve?.stop(); });

  test('a page of another local site cannot tap, read the page or open the socket', async () => {
    const ids = { settings: (await widget(page, 'SettingBtn')).id, drop: (await widget(page, 'DropBtn')).id };
    const steps = (await widget(page, 'StepText')).t;
    const panels = await topPanels(page);
    const site = await attackerSite(serve.url, ids);
    try {
      const evil = await browser.newPage();
      await evil.goto(`http://127.0.0.1:${site.address().port}/`);
      const result = await evil.evaluate(() => window.result);
      assert.deepEqual(result, { page: 'refused', socket: 'refused' });
      await evil.close();
    } finally {
      site.close();
    }
    await page.waitForTimeout(500);
    assert.equal((await widget(page, 'StepText')).t, steps, 'no ball was dropped');
    assert.deepEqual(await topPanels(page), panels, 'no panel was opened');
    assert.equal(await page.$('[data-name=SettingPanel]'), null);
  });

  test('six tabs and a seventh all tap', async () => {
    const context = await browser.newContext({ viewport: { width: 405, height: 720 } });
    try {
      const tabs = [];
      for (let i = 0; i < 7; i++) tabs.push(await openPage(context, serve.url));
      const drop = (await widget(tabs[0], 'DropBtn')).id;
      const answers = await Promise.all(tabs.map((t) => t.evaluate(async (id) => {
        const t0 = performance.now();
        const status = await window.quokka.tap({ id });
        return { status, ms: performance.now() - t0 };
      }, drop)));
      for (const { status, ms } of answers) {
        assert.ok(status === 200 || status === 409, `the game answered (${status})`); // 409: a panel of its own covers Drop
        assert.ok(ms < 2000, `answered in ${ms} ms`);
      }
      assert.ok(answers.some((a) => a.status === 200));
      await screenshot(tabs[6], 'seventh-tab.png');
    } finally {
      await context.close();
    }
  });

  test('a name that is not the server\'s is refused for the page, the socket and so its taps', async () => {
    const evil = await browser.newPage();
    const res = await evil.goto(`http://evil.example:${port}/`);
    assert.equal(res.status(), 421);
    assert.doesNotMatch(await evil.content(), /quokka-token/);
    await evil.close();
    const token = await tokenOf(serve.url);
    assert.match(token, /^[0-9a-f]{32}$/);
    const host = `evil.example:${port}`;
    assert.equal(statusOf(await rawRequest(port, socketRequest({ host, origin: `http://${host}`, token }))), 421);
    assert.equal(statusOf(await rawRequest(port, `GET /main.js HTTP/1.1\r\nHost: ${host}\r\nConnection: close\r\n\r\n`)), 421);
    // The same socket with the server's own name opens.
    const own = `127.0.0.1:${port}`;
    assert.equal(statusOf(await rawRequest(port, socketRequest({ host: own, origin: `http://${own}`, token }), { timeout: 500 })), 101);
  });
});

test('--host 0.0.0.0 prints an address with its key that works, and nothing is served without the key', { timeout: 120000 }, async () => {
  const serve = await startServe({ args: ['--host', '0.0.0.0'] });
  try {
    const url = new URL(serve.url);
    const token = url.searchParams.get('k');
    assert.match(token ?? '', /^[0-9a-f]{32}$/, serve.url);
    assert.notEqual(url.hostname, '127.0.0.1');
    assert.notEqual(url.hostname, '0.0.0.0');
    assert.match(serve.stderr(), /warning: .*anyone with the address/);
    const port = Number(url.port), host = url.host;
    const get = (target, extra = '') => rawRequest(port, `GET ${target} HTTP/1.1\r\nHost: ${host}\r\n${extra}Connection: close\r\n\r\n`);
    const page = await get(`/?k=${token}`);
    assert.equal(statusOf(page), 200);
    assert.match(page, new RegExp(`content="${token}"`));
    const cookie = (/Set-Cookie: ([^;]+);/.exec(page) || [])[1];
    assert.ok(cookie, 'the key is kept for the page\'s own files');
    assert.equal(statusOf(await get('/main.js', `Cookie: ${cookie}\r\n`)), 200);
    for (const target of ['/', '/main.js', '/?k=0123456789abcdef0123456789abcdef', '/sfx/click.wav'])
      assert.equal(statusOf(await get(target)), 403, target);
    assert.equal(statusOf(await rawRequest(port, socketRequest({ host, origin: `http://${host}`, token: 'x' }))), 403);
    assert.equal(statusOf(await rawRequest(port, socketRequest({ host, origin: `http://${host}`, token }), { timeout: 500 })), 101);

    // The whole game through the printed address, its traffic sent to loopback.
    const remote = await launchBrowser([`--host-rules=MAP ${url.hostname} 127.0.0.1`]);
    try {
      const p = await openPage(remote, serve.url);
      const drop = (await widget(p, 'DropBtn')).id;
      const status = await p.evaluate((id) => window.quokka.tap({ id }), drop);
      assert.ok(status === 200 || status === 409, String(status));
    } finally {
      await remote.close();
    }
  } finally {
    await serve.stop();
  }
});
