// How `quokka serve` answers a flood of taps: 64 sockets tap Drop 1000 times a second in all
// for ten seconds; every tap's answer (made, refused, or shed at once) and how late it came.
//   node bench/web-taps.mjs [--sockets 64 --rate 1000 --seconds 10]
import crypto from 'node:crypto';
import net from 'node:net';

import { startServe, tokenOf } from '../tests/web/harness.mjs';

const arg = (name, fallback) => {
  const i = process.argv.indexOf(`--${name}`);
  return i > 0 ? Number(process.argv[i + 1]) : fallback;
};
const sockets = arg('sockets', 64), rate = arg('rate', 1000), seconds = arg('seconds', 10);

// A bare WebSocket client: the handshake, masked text frames out, whole messages in.
function openSocket(port, host, token, onMessage) {
  return new Promise((resolve, reject) => {
    const sock = net.connect(port, '127.0.0.1');
    let buf = Buffer.alloc(0), open = false;
    const parts = [];
    sock.on('error', reject);
    sock.on('connect', () => sock.write(`GET /api/ws?k=${token} HTTP/1.1\r\nHost: ${host}\r\nOrigin: http://${host}\r\n` +
      'Upgrade: websocket\r\nConnection: Upgrade\r\nSec-WebSocket-Version: 13\r\n' +
      `Sec-WebSocket-Key: ${crypto.randomBytes(16).toString('base64')}\r\n\r\n`));
    sock.on('data', (d) => {
      buf = Buffer.concat([buf, d]);
      if (!open) {
        const end = buf.indexOf('\r\n\r\n');
        if (end < 0) return;
        if (!buf.subarray(0, 12).toString().includes('101')) return reject(new Error(buf.toString()));
        open = true;
        buf = buf.subarray(end + 4);
        resolve({
          send(text) {
            const payload = Buffer.from(text), mask = crypto.randomBytes(4);
            const head = payload.length < 126 ? Buffer.from([0x81, 0x80 | payload.length])
              : Buffer.from([0x81, 0x80 | 126, payload.length >> 8, payload.length & 255]);
            for (let i = 0; i < payload.length; i++) payload[i] ^= mask[i & 3];
            sock.write(Buffer.concat([head, mask, payload]));
          },
          close() { sock.destroy(); },
        });
      }
      for (;;) {
        if (buf.length < 2) return;
        let len = buf[1] & 127, at = 2;
        if (len === 126) { if (buf.length < 4) return; len = buf.readUInt16BE(2); at = 4; }
        else if (len === 127) { if (buf.length < 10) return; len = Number(buf.readBigUInt64BE(2)); at = 10; }
        if (buf.length < at + len) return;
        const fin = buf[0] & 0x80, opcode = buf[0] & 15, payload = buf.subarray(at, at + len);
        buf = buf.subarray(at + len);
        if (opcode === 1 || opcode === 0) {
          parts.push(payload);
          if (fin) onMessage(Buffer.concat(parts.splice(0)).toString());
        }
        else if (opcode === 9) sock.write(Buffer.from([0x8a, 0x80, 0, 0, 0, 0])); // pong, empty, zero mask
      }
    });
  });
}

const serve = await startServe();
try {
  const port = Number(new URL(serve.url).port), host = `127.0.0.1:${port}`;
  const token = await tokenOf(serve.url);
  const sent = new Map(); // "socket/n" -> time sent
  const latencies = [], statuses = {};
  let dropId = null;
  const clients = [];
  for (let s = 0; s < sockets; s++) {
    clients.push(await openSocket(port, host, token, (text) => {
      if (!dropId && text.startsWith('{"e":"scene"')) dropId = JSON.parse(text).d.names.drop;
      if (!text.startsWith('{"e":"tap"')) return;
      const m = JSON.parse(text), key = `${s}/${m.n}`;
      const t = sent.get(key);
      if (t === undefined) return;
      sent.delete(key);
      latencies.push(performance.now() - t);
      statuses[m.status] = (statuses[m.status] || 0) + 1;
    }));
  }
  while (!dropId) await new Promise((r) => setTimeout(r, 50));

  const perTick = rate / 100; // every 10 ms
  let n = 0, carry = 0;
  const t0 = performance.now();
  await new Promise((resolve) => {
    const timer = setInterval(() => {
      carry += perTick;
      for (; carry >= 1; carry--) {
        const s = n % sockets, id = ++n;
        sent.set(`${s}/${id}`, performance.now());
        clients[s].send(JSON.stringify({ n: id, id: dropId }));
      }
      if (performance.now() - t0 > seconds * 1000) {
        clearInterval(timer);
        resolve();
      }
    }, 10);
  });
  const elapsed = (performance.now() - t0) / 1000;
  await new Promise((r) => setTimeout(r, 5000)); // the last answers
  latencies.sort((a, b) => a - b);
  const at = (q) => latencies[Math.min(latencies.length - 1, Math.floor(q * latencies.length))] ?? NaN;
  console.log(`${n} taps from ${sockets} sockets in ${elapsed.toFixed(1)} s: ${latencies.length} answered ` +
    `(${(latencies.length / elapsed).toFixed(0)}/s), by status ${JSON.stringify(statuses)}; ` +
    `answer p50 ${at(0.5).toFixed(1)} ms, p99 ${at(0.99).toFixed(1)} ms, max ${at(1).toFixed(1)} ms; ` +
    `${sent.size} unanswered 5 s after the last`);
  for (const c of clients) c.close();
} finally {
  await serve.stop();
}
