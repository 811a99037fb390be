// The page's pure parts, without a browser: how it sizes the stage and reads the game's text.
import assert from 'node:assert/strict';
import { test } from 'node:test';

import { asksToTurn, boardArea, canvasSize, stageSize } from '../../web/page/layout.js';
import { richText } from '../../web/page/panels.js';

test('a player\'s text is text; only the game\'s own colour runs are markup', () => {
  for (const [text, html] of [
    ['<b>Zé</b>', '&lt;b&gt;Zé&lt;/b&gt;'],
    ['<size=300>big', '&lt;size=300&gt;big'],
    ['<img src=x onerror=alert(1)>', '&lt;img src=x onerror=alert(1)&gt;'],
    ['Mia won <color=#3FA9F5>Tablet</color>*1', 'Mia won <span style="color:#3FA9F5">Tablet</span>*1'],
    ['<color=red>x</color>', '&lt;color=red&gt;x&lt;/color&gt;'], // the game writes only #hex
    ['</color></span>x', '&lt;/color&gt;&lt;/span&gt;x'], // a stray close ends nothing
    ['<color=#fff>open', '<span style="color:#fff">open</span>'], // an open run is closed
    ['<color=#fff" onclick="x>y', '&lt;color=#fff&quot; onclick=&quot;x&gt;y'],
  ])
    assert.equal(richText(text), html, text);
});

test('the stage keeps to the shapes the layout is made for, and the canvas grows to it', () => {
  for (const [[w, h], stage, canvas] of [
    [[412, 915], { w: 412, h: 915 }, { w: 1080, h: 2399 }], // a tall phone: a longer canvas
    [[360, 800], { w: 360, h: 800 }, { w: 1080, h: 2400 }],
    [[405, 720], { w: 405, h: 720 }, { w: 1080, h: 1920 }], // 9:16 as made
    [[768, 1024], { w: 768, h: 1024 }, { w: 1440, h: 1920 }], // a tablet: a wider one
    [[1280, 800], { w: 640, h: 800 }, { w: 1536, h: 1920 }], // a desktop: a column
    [[300, 1000], { w: 300, h: 750 }, { w: 1080, h: 2700 }], // taller than any phone: cut to 0.4
  ]) {
    const s = stageSize(w, h);
    assert.deepEqual(s, stage, `${w}x${h}`);
    const c = canvasSize(s.w, s.h);
    assert.deepEqual({ w: Math.round(c.w), h: Math.round(c.h) }, canvas, `${w}x${h}`);
    // The board's area lies inside the canvas, between the bands.
    const a = boardArea(c);
    assert.ok(a.x >= 0 && a.y > 0 && a.x + a.w <= c.w && a.y + a.h < c.h && a.h > 0.45 * c.h - 300, JSON.stringify(a));
  }
  for (const [w, h, touch, asked] of [[800, 360, true, true], [360, 800, true, false], [1280, 800, true, false],
    [1280, 480, false, false]])
    assert.equal(asksToTurn(w, h, touch), asked, `${w}x${h} ${touch ? 'touch' : 'mouse'}`);
});
