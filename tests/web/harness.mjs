// Starts the real `quokka serve` and Debian's chromium for the page's tests.
import { spawn, execFileSync } from 'node:child_process';
import { mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import net from 'node:net';
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '../..');
const require = createRequire(path.join(root, 'web/package.json'));
const { chromium } = require('playwright-core');

export const binary = process.env.QUOKKA_BINARY || path.join(root, 'build/quokka');
export const shots = process.env.QUOKKA_SHOTS || path.join(root, 'build/web-shots');

// The browser on PATH (or QUOKKA_CHROMIUM): users' browsers live in different places.
export function findChromium() {
  if (process.env.QUOKKA_CHROMIUM) return process.env.QUOKKA_CHROMIUM;
  for (const name of ['chromium', 'chromium-browser', 'google-chrome'])
    try {
      return execFileSync('which', [name], { encoding: 'utf8' }).trim();
    } catch {}
  throw new Error('no chromium on PATH (scripts/setup.sh installs it)');
}

const kChromiumArgs = ['--use-angle=swiftshader', '--enable-unsafe-swiftshader', '--ignore-gpu-blocklist',
  '--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run',
  '--autoplay-policy=user-gesture-required'];

export async function launchBrowser(extraArgs = []) {
  return chromium.launch({
    executablePath: findChromium(),
    // Chromium refuses to start as root with its sandbox on.
    chromiumSandbox: process.getuid?.() !== 0,
    args: [...kChromiumArgs, ...extraArgs],
  });
}

// A browser with a profile kept in `dir`, as a player's is (a page there can be installed).
export async function launchProfile(dir, viewport) {
  return chromium.launchPersistentContext(dir, {
    executablePath: findChromium(), chromiumSandbox: process.getuid?.() !== 0, args: kChromiumArgs, viewport,
  });
}

// `quokka serve` on a free port with a data directory of its own.
export async function startServe({ dataDir, args = [] } = {}) {
  const dir = dataDir || mkdtempSync(path.join(tmpdir(), 'quokka-web-'));
  const proc = spawn(binary, ['serve', ...(args.includes('--port') ? [] : ['--port', '0']), '--data-dir', dir, ...args], { stdio: ['ignore', 'pipe', 'pipe'] });
  let err = '';
  proc.stderr.on('data', (d) => { err += d; });
  const stderr = () => err;
  const started = new Promise((resolve, reject) => {
    let out = '';
    const timer = setTimeout(() => reject(new Error(`serve did not start: ${err}`)), 20000);
    proc.stdout.on('data', (d) => {
      out += d;
      const m = out.match(/is at (http:\/\/\S+) \(/);
      if (m) {
        clearTimeout(timer);
        resolve(m[1]);
      }
    });
    proc.on('exit', (code) => reject(new Error(`serve exited ${code}: ${err}`)));
  });
  let url;
  try {
    url = await started;
  } catch (e) {
    // A server that did not start leaves no directory behind.
    if (proc.exitCode === null) proc.kill('SIGKILL');
    if (!dataDir) rmSync(dir, { recursive: true, force: true });
    throw e;
  }
  return {
    url, dir, proc, stderr,
    async stop({ keep = false } = {}) {
      if (proc.exitCode === null) {
        const done = new Promise((r) => proc.on('exit', r));
        proc.kill('SIGTERM');
        await done;
      }
      if (!keep && !dataDir) rmSync(dir, { recursive: true, force: true });
      return proc.exitCode;
    },
  };
}

export async function openPage(browser, url, viewport = { width: 405, height: 720 }, deviceScaleFactor = 1) {
  const page = await browser.newPage({ viewport, deviceScaleFactor });
  const errors = [];
  page.on('pageerror', (e) => errors.push(e.message));
  await page.goto(url);
  await page.waitForFunction(() => window.quokka && window.quokka.scene && window.quokka.boards > 2);
  // The scene and the boards can come faster than the page draws: two of its frames with them.
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  page.errors = errors;
  return page;
}

export async function screenshot(page, name) {
  mkdirSync(shots, { recursive: true });
  const file = path.join(shots, name);
  await page.screenshot({ path: file });
  return file;
}

// Widgets of the scene the page has, found by object name (depth first).
export function findWidgets(scene, name) {
  const out = [];
  const walk = (n) => {
    if (n.n === name) out.push(n);
    for (const c of n.ch || []) walk(c);
  };
  for (const c of scene.canvases) walk(c.root);
  return out;
}

export function allTexts(scene) {
  const out = [];
  const walk = (n) => {
    if (n.t) out.push(n.t);
    for (const c of n.ch || []) walk(c);
  };
  for (const c of scene.canvases) walk(c.root);
  return out;
}

// A request exactly as written, to the loopback address whatever the Host says; the whole answer.
export function rawRequest(port, text, { timeout = 3000 } = {}) {
  return new Promise((resolve, reject) => {
    const sock = net.connect(port, '127.0.0.1', () => sock.write(text));
    let data = '';
    sock.setTimeout(timeout, () => { sock.destroy(); resolve(data); });
    sock.on('data', (d) => { data += d; });
    sock.on('end', () => resolve(data));
    sock.on('error', (e) => (data ? resolve(data) : reject(e)));
  });
}

export const statusOf = (answer) => Number((/^HTTP\/1\.1 (\d{3})/.exec(answer) || [])[1] || 0);

// The upgrade to the page's socket as a browser sends it.
export function socketRequest({ host, origin, token }) {
  return `GET /api/ws?k=${token} HTTP/1.1\r\nHost: ${host}\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n` +
    'Sec-WebSocket-Version: 13\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n' +
    (origin ? `Origin: ${origin}\r\n` : '') + '\r\n';
}

// The token the server wrote into the page it serves.
export async function tokenOf(url) {
  const u = new URL(url);
  const page = await rawRequest(Number(u.port), `GET /${u.search} HTTP/1.1\r\nHost: ${u.host}\r\nConnection: close\r\n\r\n`);
  return (/name="quokka-token" content="([0-9a-f]+)"/.exec(page) || [])[1];
}

// A plain static file server on a free loopback port, as any host serves a folder: no
// headers of ours (but `headers`, sent with every file), no /api. `offline()` makes it refuse
// every request (the network cut).
export async function startStatic(dir, { headers = {} } = {}) {
  const http = await import('node:http');
  const { readFile } = await import('node:fs/promises');
  const types = { '.html': 'text/html', '.js': 'text/javascript', '.mjs': 'text/javascript', '.css': 'text/css',
    '.json': 'application/json', '.wasm': 'application/wasm', '.svg': 'image/svg+xml', '.wav': 'audio/wav',
    '.webmanifest': 'application/manifest+json', '.data': 'application/octet-stream' };
  let down = false;
  const requests = [];
  const server = http.createServer(async (req, res) => {
    if (down) return req.socket.destroy();
    const name = decodeURIComponent(new URL(req.url, 'http://x').pathname);
    requests.push(name);
    const file = path.join(dir, path.normalize(name.endsWith('/') ? name + 'index.html' : name));
    if (!file.startsWith(path.resolve(dir))) { res.writeHead(403).end(); return; }
    try {
      const body = await readFile(file);
      res.writeHead(200, { ...headers, 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
      res.end(body);
    } catch {
      res.writeHead(404).end();
    }
  });
  await new Promise((r) => server.listen(0, '127.0.0.1', r));
  return {
    url: `http://127.0.0.1:${server.address().port}/`, requests,
    offline(cut = true) { down = cut; },
    stop: () => new Promise((r) => { server.closeAllConnections?.(); server.close(r); }),
  };
}
