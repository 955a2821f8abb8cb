// Several pages on one live panel, bad input from one of them, and a
// recorded session replayed by `panelhost script` to the same trace.
const { test, expect } = require('@playwright/test');
const fs = require('fs');
const { startPanel, openPanel, pagePoint, replay } = require('./live_panel');

const PORT = 18413;
let panel;
test.afterEach(async () => { if (panel) await panel.stop(); });

const lastKey = (page, event) => page.evaluate((e) => {
  const keys = window.livePanel.records.filter((r) => r.type === 'key' && r.event === e);
  return keys.length ? keys.at(-1).value : null;
}, event);

test('two tabs see each other\'s clicks', async ({ browser }) => {
  panel = await startPanel({ port: PORT });
  const context = await browser.newContext();
  const [a, b] = [await context.newPage(), await context.newPage()];
  await openPanel(a, panel.url);
  await openPanel(b, panel.url);
  const throttle = 'Vintra Throttle';
  const top = await pagePoint(a, throttle, 40, 0);
  await a.mouse.click(top.x, top.y);
  await expect.poll(() => lastKey(b, 65820)).toBe(16384);
  const tickBefore = await b.evaluate(() => Number(document.querySelector('canvas[data-gauge="Vintra Throttle"]').dataset.tick));
  const low = await pagePoint(b, throttle, 40, 200);
  await b.mouse.click(low.x, low.y);
  await expect.poll(() => lastKey(a, 65820)).not.toBe(16384);
  // The lever's new picture reached the first tab too.
  await expect.poll(() => a.evaluate(() => Number(document.querySelector('canvas[data-gauge="Vintra Throttle"]').dataset.tick)))
    .toBeGreaterThanOrEqual(tickBefore);
  await context.close();
});

test('a malformed message gets an error, to that page only, and the panel carries on', async ({ browser }) => {
  panel = await startPanel({ port: PORT });
  const context = await browser.newContext();
  const [bad, good] = [await context.newPage(), await context.newPage()];
  await openPanel(bad, panel.url);
  await openPanel(good, panel.url);
  const errors = await bad.evaluate(async () => {
    const ws = new WebSocket(`ws://${location.host}/ws`);
    const replies = [];
    ws.onmessage = (e) => { if (typeof e.data === 'string') { const m = JSON.parse(e.data); if (m.type === 'error') replies.push(m.message); } };
    await new Promise((r) => { ws.onopen = r; });
    for (const m of ['{not json', '[1,2]', '{"type":"press","gauge":"No such gauge","x":1,"y":1}',
                     '{"type":"press","gauge":0,"x":"left","y":1}', '{"type":"jump"}',
                     JSON.stringify({ type: 'token', token: 5, value: 'x'.repeat(20000) })]) ws.send(m);
    ws.send(new Uint8Array([1, 2, 3]));
    await new Promise((r) => { const t = setInterval(() => { if (replies.length >= 7) { clearInterval(t); r(); } }, 20); });
    ws.close();
    return replies;
  });
  expect(errors).toEqual([
    expect.stringContaining('not a message'), expect.stringContaining('not a message'),
    "no gauge 'No such gauge' is placed", 'x and y must be whole pixels',
    "unknown message type 'jump'", expect.stringContaining('message too long'),
    'binary messages are not taken',
  ]);
  // Bad API requests get their error too.
  expect((await panel.api('GET', '/api/gauge?name=Nothing')).status).toBe(404);
  expect((await panel.api('GET', '/api/token/x')).status).toBe(400);
  expect((await panel.api('POST', '/api/token/5', '{"value":')).status).toBe(400);
  const failing = await panel.api('POST', '/api/script', 'tick\nclick "Nothing" 1 1\ntick\n');
  expect(failing.body.status).toBe(2);
  expect(failing.body.error).toContain('Nothing');
  // The other page saw none of it, and the panel still runs and answers.
  expect(await good.evaluate(() => window.livePanel.errors)).toEqual([]);
  const t0 = (await panel.api('GET', '/api/layout')).body.state.tick;
  await expect.poll(async () => (await panel.api('GET', '/api/layout')).body.state.tick).toBeGreaterThan(t0);
  const top = await pagePoint(good, 'Vintra Throttle', 40, 0);
  await good.mouse.click(top.x, top.y);
  await expect.poll(() => lastKey(good, 65820)).toBe(16384);
  await context.close();
});

test('a recorded session replays to the same trace', async ({ page }) => {
  panel = await startPanel({ port: PORT, record: true, script: 'set 566 1\nset 576 1\ntick 5\n' });
  await openPanel(page, panel.url);
  const throttle = 'Vintra Throttle';
  const top = await pagePoint(page, throttle, 40, 0);
  const idle = await pagePoint(page, throttle, 40, 242);
  await page.mouse.click(top.x, top.y);
  await page.waitForTimeout(150);
  await page.mouse.move(top.x, top.y);
  await page.mouse.down();
  await page.mouse.move(idle.x, idle.y, { steps: 5 });
  await page.waitForTimeout(120);
  await page.mouse.up();
  const test_button = await pagePoint(page, 'Vintra annunciator', 78, 30);
  await page.mouse.move(test_button.x, test_button.y);
  await page.mouse.down();
  await page.waitForTimeout(200);
  await page.mouse.up();
  const wheel = await pagePoint(page, 'Vintra wiper speed knob', 30, 30);
  await page.mouse.move(wheel.x, wheel.y);
  await page.mouse.wheel(0, -100);
  await page.fill('#token-number', '624');
  await page.fill('#token-value', '12.5');
  await page.click('#token-set');
  await panel.api('POST', '/api/script', 'tick 2\n');
  await page.waitForTimeout(200);
  await panel.api('POST', '/api/control', { pause: true });

  const { body } = await panel.api('GET', '/api/trace?since=0');
  expect(body.first).toBe(1);
  const live = body.records.map(({ seq, ...record }) => record);
  const recording = fs.readFileSync(panel.recordFile, 'utf8');
  expect(recording).toMatch(/^press "Vintra_V2!Vintra Throttle" 40 0$/m);
  expect(recording).toMatch(/^hold "Vintra_V2!Vintra annunciator" 78 30 \d+$/m);
  expect(recording).toMatch(/^set 624 12.5$/m);
  const replayed = replay(panel.recordFile);
  // The replay goes on to unload the panel; the live panel has not yet.
  expect(replayed.slice(0, live.length)).toEqual(live);
  expect(replayed.slice(live.length).every((r) => r.type === 'file')).toBe(true);
});

test('SIGTERM unloads the panel, so its stored files are written', async () => {
  panel = await startPanel({ port: PORT });
  const stored = `${panel.root}/fueltotalizer1.dat`;
  if (fs.existsSync(stored)) fs.rmSync(stored);
  await expect.poll(async () => (await panel.api('GET', '/api/layout')).body.state.tick).toBeGreaterThan(3);
  expect(await panel.stop()).toBe(0);
  expect(fs.readFileSync(stored, 'utf8')).toBe('0.000000');
});
