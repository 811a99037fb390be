// Slow and many clients cannot starve `quokka serve`: 300 connections that send a header byte a
// second and 100 sockets that never read, while the player loads the page and taps; then Ctrl-C.
import assert from 'node:assert/strict';
import net from 'node:net';
import { after, before, test } from 'node:test';

import { findWidgets, launchBrowser, openPage, screenshot, socketRequest, startServe, tokenOf } from './harness.mjs';

let browser;
before(async () => { browser = await launchBrowser(); });
after(async () => { await browser?.close(); });

const connect = (port) => new Promise((resolve) => {
  const sock = net.connect({ port, host: '127.0.0.1' });
  sock.on('error', () => {});
  sock.on('connect', () => resolve(sock));
  sock.on('close', () => resolve(sock));
});

test('the page loads and every tap is answered within a second under 300 dribbling clients and 100 that never read', { timeout: 180000 }, async () => {
  const serve = await startServe();
  const port = Number(new URL(serve.url).port);
  const host = `127.0.0.1:${port}`;
  const token = await tokenOf(serve.url);
  const dribblers = [], silent = [];
  let cut = 0;
  try {
    for (let i = 0; i < 300; i++) {
      const sock = await connect(port);
      sock.on('close', () => { cut++; });
      sock.request = `GET / HTTP/1.1\r\nHost: ${host}\r\nX-Slow: ${'a'.repeat(200)}`;
      sock.sent = 0;
      dribblers.push(sock);
    }
    const drip = setInterval(() => {
      for (const s of dribblers) if (!s.destroyed && s.sent < s.request.length) s.write(s.request[s.sent++]);
    }, 1000);
    for (let i = 0; i < 100; i++) {
      const sock = net.connect({ port, host: '127.0.0.1' });
      sock.on('error', () => {});
      sock.pause(); // never reads: what the server sends stays in the buffers
      sock.on('connect', () => sock.write(socketRequest({ host, origin: `http://${host}`, token })));
      silent.push(sock);
    }
    await new Promise((r) => setTimeout(r, 1500));

    // The player's page loads in the middle of it and plays.
    const t0 = Date.now();
    const page = await openPage(browser, serve.url);
    const loadMs = Date.now() - t0;
    const drop = findWidgets(await page.evaluate(() => window.quokka.scene), 'DropBtn')[0].id;
    const answers = [];
    for (let i = 0; i < 20; i++) {
      answers.push(await page.evaluate(async (id) => {
        const start = performance.now();
        const status = await window.quokka.tap({ id });
        return { status, ms: performance.now() - start };
      }, drop));
      await page.waitForTimeout(200);
    }
    await screenshot(page, 'under-load.png');
    clearInterval(drip);
    const slowest = Math.max(...answers.map((a) => a.ms));
    console.log(`page loaded in ${loadMs} ms; slowest of ${answers.length} taps ${slowest.toFixed(0)} ms; ` +
      `${cut} of 300 slow clients cut`);
    assert.ok(loadMs < 10000, `the page loaded in ${loadMs} ms`);
    for (const a of answers) {
      assert.ok(a.status === 200 || a.status === 409, `the game answered the tap (${a.status})`);
      assert.ok(a.ms < 1000, `a tap answered in ${a.ms.toFixed(0)} ms`);
    }
    const steps = findWidgets(await page.evaluate(() => window.quokka.scene), 'StepText')[0].t;

    // Ctrl-C stores and exits within 2 s, whatever the clients do.
    const exited = new Promise((r) => serve.proc.on('exit', (code) => r(code)));
    const s0 = Date.now();
    serve.proc.kill('SIGINT');
    const code = await exited;
    const stopMs = Date.now() - s0;
    console.log(`stopped in ${stopMs} ms`);
    assert.equal(code, 130);
    assert.ok(stopMs < 2000, `stopped in ${stopMs} ms`);
    await page.close();

    // What the player did was stored.
    const again = await startServe({ dataDir: serve.dir });
    try {
      const p = await openPage(browser, again.url);
      assert.equal(findWidgets(await p.evaluate(() => window.quokka.scene), 'StepText')[0].t, steps);
    } finally {
      await again.stop();
    }
  } finally {
    for (const s of [...dribblers, ...silent]) s.destroy();
    await serve.stop();
  }
});

test('a second Ctrl-C while the game stores does not lose the progress', { timeout: 60000 }, async () => {
  const serve = await startServe();
  try {
    const page = await openPage(browser, serve.url);
    const drop = findWidgets(await page.evaluate(() => window.quokka.scene), 'DropBtn')[0].id;
    assert.equal(await page.evaluate((id) => window.quokka.tap({ id }), drop), 200);
    await page.waitForTimeout(300);
    const steps = findWidgets(await page.evaluate(() => window.quokka.scene), 'StepText')[0].t;
    const exited = new Promise((r) => serve.proc.on('exit', (code, signal) => r({ code, signal })));
    serve.proc.kill('SIGINT');
    serve.proc.kill('SIGTERM');
    serve.proc.kill('SIGINT');
    // Stopped, not killed; which signal the process takes first is the kernel's choice.
    const end = await exited;
    assert.equal(end.signal, null);
    assert.ok([130, 143].includes(end.code), `exit code ${end.code}`);
    await page.close();
    const again = await startServe({ dataDir: serve.dir });
    try {
      const p = await openPage(browser, again.url);
      assert.equal(findWidgets(await p.evaluate(() => window.quokka.scene), 'StepText')[0].t, steps);
    } finally {
      await again.stop();
    }
  } finally {
    await serve.stop();
  }
});
