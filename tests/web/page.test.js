// The page as a pilot uses it: scaled to the screen with the pointer exact
// at every scale, worked by touch, its tick counter and timelines live, key
// events and tokens by name, a tooltip on every area, windows closed by
// their close box, and missing files answered 404.
const { test, expect } = require('@playwright/test');
const fs = require('fs');
const path = require('path');
const http = require('http');
const { startPanel, openPanel, pagePoint } = require('./live_panel');

// A GET with its path exactly as written: no dot segments taken out.
function rawGet(base, target) {
  const url = new URL(base);
  return new Promise((resolve, reject) => {
    const req = http.request({ host: url.hostname, port: url.port, path: target, method: 'GET' }, (res) => {
      let body = '';
      res.on('data', (d) => { body += d; });
      res.on('end', () => resolve({ status: res.statusCode, body }));
    });
    req.on('error', reject);
    req.end();
  });
}

const PORT = 18414;
let panel;
test.afterEach(async () => { if (panel) await panel.stop(); });

const keysSince = async (seq, event) => {
  const { body } = await panel.api('GET', `/api/trace?since=${seq}`);
  return body.records.filter((r) => r.type === 'key' && (event === undefined || r.event === event));
};
const lastSeq = async () => (await panel.api('GET', '/api/trace')).body.last;
const lastPress = (page) => page.evaluate(() => window.livePanel.sent.filter((m) => m.type === 'press').at(-1));

const FLAPS = 'Vintra Flapswitch';
const FLAP_UP = 65759;
const FLAP_DOWN = 65758;

test('the panel fits the screen at each scale, remembers it, and the pointer stays exact', async ({ browser }) => {
  panel = await startPanel({ port: PORT });
  const context = await browser.newContext({ viewport: { width: 1920, height: 1080 } });
  const page = await context.newPage();
  await openPanel(page, panel.url);
  const boxOf = (title) => page.locator(`.window[data-title^="${title}"]`).boundingBox();
  const flapId = Number(await page.locator(`canvas[data-gauge="${FLAPS}"]`).getAttribute('data-id'));
  const inView = (box, vw, vh) => box.x >= 0 && box.y >= 0 && box.x + box.width <= vw + 0.5 && box.y + box.height <= vh + 0.5;

  // 1920x1080, fit width: the whole main panel and the sidebar at once.
  expect(await page.locator('#scale').inputValue()).toBe('width');
  expect(inView(await boxOf('Main panel'), 1920, 1080)).toBe(true);
  expect(inView(await page.locator('#sidebar').boundingBox(), 1920, 1080)).toBe(true);

  // Three scales, each pressing both halves of the flap switch on the first
  // and last bitmap rows of each (the upper half is rows 0 to 112, the lower
  // 114 to 226).
  for (const [choice, viewport] of [['1', { width: 1920, height: 1080 }], ['whole', { width: 1280, height: 720 }],
                                    ['width', { width: 1280, height: 720 }]]) {
    await page.setViewportSize(viewport);
    await page.selectOption('#scale', choice);
    const scale = await page.evaluate(() => window.livePanel.scale);
    if (choice === '1') expect(scale).toBe(1);
    for (const [y, event] of [[114, FLAP_DOWN], [112, FLAP_UP], [226, FLAP_DOWN], [0, FLAP_UP]]) {
      const seq = await lastSeq();
      const p = await pagePoint(page, FLAPS, 89, y);
      await page.mouse.click(p.x, p.y);
      expect(await lastPress(page), `${choice} at y ${y}`).toMatchObject({ x: 89, y, gauge: flapId });
      await expect.poll(async () => (await keysSince(seq)).map((k) => k.event).filter((e) => e === FLAP_UP || e === FLAP_DOWN),
                        { message: `${choice} at y ${y}` }).toEqual([event]);
    }
  }

  // 1280x720, fit width: no window wider than the page, every window at a
  // readable scale, each reachable by scrolling down.
  const scale = await page.evaluate(() => window.livePanel.scale);
  expect(scale).toBeGreaterThan(0.9);
  expect(await page.evaluate(() => document.documentElement.scrollWidth)).toBeLessThanOrEqual(1280);
  // Fit whole: every window on the screen at once.
  await page.selectOption('#scale', 'whole');
  await page.evaluate(() => window.scrollTo(0, 0));
  for (const title of ['Main panel', 'Pedestal', 'Speed card', 'Windshield', 'Virtual cockpit']) {
    expect(inView(await boxOf(title), 1280, 720), title).toBe(true);
  }
  const bottom = await page.evaluate(() => Math.max(...[...document.querySelectorAll('.window-box')]
    .map((b) => b.getBoundingClientRect().bottom)));
  expect(bottom).toBeLessThanOrEqual(720);

  // The choice and a folded sidebar are kept for the next visit.
  await page.click('#sidebar-toggle');
  await expect(page.locator('#sidebar')).toBeHidden();
  const again = await context.newPage();
  await openPanel(again, panel.url);
  expect(await again.locator('#scale').inputValue()).toBe('whole');
  await expect(again.locator('#sidebar')).toBeHidden();
  await again.click('#sidebar-toggle');
  await expect(again.locator('#sidebar')).toBeVisible();
  await context.close();
});

test('a finger presses, drags and holds as the mouse does', async ({ browser }) => {
  panel = await startPanel({ port: PORT });
  const context = await browser.newContext({ hasTouch: true, isMobile: false, viewport: { width: 1280, height: 800 } });
  const page = await context.newPage();
  await openPanel(page, panel.url);
  const cdp = await context.newCDPSession(page);
  const touch = (type, p) => cdp.send('Input.dispatchTouchEvent', {
    type, touchPoints: p ? [{ x: p.x, y: p.y, id: 1 }] : [],
  });

  // A tap on the flap switch's lower half.
  let seq = await lastSeq();
  const low = await pagePoint(page, FLAPS, 89, 180);
  await touch('touchStart', low);
  await touch('touchEnd');
  await expect.poll(async () => (await keysSince(seq)).map((k) => k.event)).toEqual([FLAP_DOWN]);

  // A drag down the left power lever's strip, full forward to idle.
  const throttle = 'Vintra Throttle';
  await page.locator(`canvas[data-gauge="${throttle}"]`).scrollIntoViewIfNeeded();
  const from = await pagePoint(page, throttle, 40, 0);
  const to = await pagePoint(page, throttle, 40, 242);
  await touch('touchStart', from);
  for (let i = 1; i <= 8; ++i) await touch('touchMove', { x: from.x, y: from.y + (to.y - from.y) * i / 8 });
  await touch('touchEnd');
  await expect.poll(async () => (await keysSince(0, 65820)).at(-1)?.value).toBe(0);
  expect((await keysSince(0, 65820)).some((k) => k.value === 16384)).toBe(true);

  // A finger held on the annunciator's TEST button holds it, as a held
  // mouse button does, until it is lifted.
  const ann = page.locator('canvas[data-gauge="Vintra annunciator"]');
  await ann.scrollIntoViewIfNeeded();
  const test_button = await pagePoint(page, 'Vintra annunciator', 22, 30);
  await touch('touchStart', test_button);
  await expect.poll(async () => (await panel.api('GET', '/api/layout')).body.state.held).toBe(true);
  await page.waitForTimeout(500);
  expect((await panel.api('GET', '/api/layout')).body.state.held).toBe(true);
  await touch('touchEnd');
  await expect.poll(async () => (await panel.api('GET', '/api/layout')).body.state.held).toBe(false);
  await context.close();
});

test('with no input the tick counter and the timelines move, newest at the right; events by name', async ({ page }) => {
  panel = await startPanel({ port: PORT });
  await openPanel(page, panel.url);
  const tickShown = async () => Number((await page.locator('#tick').textContent()).match(/\d+/)[0]);
  const timeline = (id) => page.evaluate((i) => {
    const c = document.getElementById(i);
    return { tick: Number(c.dataset.tick), width: c.width,
             pixels: Array.from(c.getContext('2d').getImageData(0, 0, c.width, c.height).data) };
  }, id);
  const t0 = await tickShown();
  const line0 = await timeline('keys-timeline');
  await page.waitForTimeout(700);
  const t1 = await tickShown();
  expect(t1).toBeGreaterThanOrEqual(t0 + 8);
  // The second marks move left as ticks pass. Polled: on a loaded machine
  // the ticks between two looks can be a whole number of seconds, which
  // draws the same marks again.
  await expect.poll(async () => {
    const line = await timeline('keys-timeline');
    return line.tick > line0.tick && line.pixels.some((v, i) => v !== line0.pixels[i]);
  }).toBe(true);
  // Ticks shown every tick: the counter keeps within a tick or two of the panel.
  const { body } = await panel.api('GET', '/api/stats');
  expect(Math.abs(body.ticks - await tickShown())).toBeLessThanOrEqual(3);

  // A key event of the tick shown is marked at the right edge, inside the
  // canvas (the panel paused, so that the tick stays).
  await page.click('#pause');
  await expect(page.locator('#tick')).toContainText('paused');
  await page.evaluate(() => document.querySelector('canvas[data-gauge="Vintra Flapswitch"]').scrollIntoView());
  const p = await pagePoint(page, FLAPS, 89, 180);
  await page.mouse.click(p.x, p.y);
  await expect(page.locator('#keys li').first()).toContainText(`flap_handle_down (${FLAP_DOWN})`);
  await page.waitForTimeout(100);
  const marked = await timeline('keys-timeline');
  const columns = new Set();
  const height = marked.pixels.length / 4 / marked.width;
  for (let x = 0; x < marked.width; ++x) {
    const i = (Math.floor(height / 2) * marked.width + x) * 4;
    // The key colour, #7fc4ff.
    if (marked.pixels[i] === 0x7f && marked.pixels[i + 1] === 0xc4 && marked.pixels[i + 2] === 0xff) columns.add(x);
  }
  expect(Math.max(...columns)).toBe(marked.width - 1);
  for (const x of [marked.width - 3, marked.width - 2]) expect(columns.has(x)).toBe(true);
});

test('a run of the same event is one line with its count; the inspector takes names and refuses unknown tokens', async ({ page }) => {
  panel = await startPanel({ port: PORT });
  await openPanel(page, panel.url);
  // The same event tick after tick, as a lever set sends it.
  await page.evaluate(() => {
    const records = [];
    for (let t = 100; t < 140; ++t) {
      records.push({ tick: t, type: 'key', event: 65820, value: 8000, via: 'trigger', gauge: 'Vintra Throttle' });
      records.push({ tick: t, type: 'key', event: 65821, value: 8000, via: 'trigger', gauge: 'Vintra Throttle' });
    }
    records.push({ tick: 150, type: 'key', event: 65820, value: 8000, via: 'trigger', gauge: 'Vintra Throttle' });
    window.livePanel.showRecords(records);
  });
  const lines = await page.locator('#keys li').allTextContents();
  expect(lines.slice(0, 3)).toEqual([
    expect.stringMatching(/^150 {2}\S+ \(65820\) = 8000/),
    expect.stringMatching(/^100–139 {2}\S+ \(65821\) = 8000 .*×40$/),
    expect.stringMatching(/^100–139 {2}\S+ \(65820\) = 8000 .*×40$/),
  ]);

  // By name: the token is set and watched under its name and number.
  await page.fill('#token-number', 'prop_speed_left_rpm');
  await page.fill('#token-value', '1500');
  await page.click('#token-set');
  await expect(page.locator('#watch tr[data-token="700"] td').first()).toHaveText('prop_speed_left_rpm (700)');
  await expect.poll(async () => (await panel.api('GET', '/api/token/700')).body.value).toBe(1500);
  await page.fill('#token-number', '769');
  await page.click('#token-watch');
  await expect(page.locator('#watch tr[data-token="769"] td').first()).toHaveText('panel_power (769)');
  // A token the panel does not know is refused, on the page and by the API.
  for (const unknown of ['99999', 'no_such_token']) {
    await page.fill('#token-number', unknown);
    await page.click('#token-watch');
    await expect(page.locator('#errors li').first()).toContainText(`knows no token '${unknown}'`);
  }
  expect(await page.locator('#watch tr').count()).toBe(2);
  expect((await panel.api('GET', '/api/token/99999')).status).toBe(404);
  expect((await panel.api('GET', '/api/token/no_such_token')).status).toBe(400);
  expect((await panel.api('POST', '/api/token/panel_power', { value: 1 })).body).toMatchObject({ token: 769, name: 'panel_power', value: 1 });
});

// The help texts of the panel's table, by id.
function helpTable() {
  const table = new Map();
  const text = fs.readFileSync(path.join(__dirname, '..', '..', 'host', 'serve', 'web', 'help_texts.txt'), 'utf8');
  for (const line of text.split('\n')) {
    const m = line.match(/^0x([0-9a-f]+)\t(.+)$/);
    if (m) table.set(parseInt(m[1], 16), m[2]);
  }
  return table;
}

test('every clickable area has a tooltip, from our table where it has a help-text id', async ({ page }) => {
  test.setTimeout(180000);  // a grid of hovers, slow under the sanitizers
  panel = await startPanel({ port: PORT });
  await openPanel(page, panel.url);
  const table = helpTable();
  // Every id a placed gauge carries has its line.
  const { body: gauges } = await panel.api('GET', '/api/gauges');
  const used = new Set(gauges.flatMap((g) => g.help || []));
  expect([...used].filter((id) => !table.has(id)).map((id) => id.toString(16))).toEqual([]);
  expect(used.size).toBe(table.size);

  // One area of each gauge that has areas.
  const cases = [
    ['Vintra warning', 20, 20, 0xab3c], ['Vintra warning', 100, 90, 0xab4c], ['Vintra stall', 40, 40, 0xab8e],
    ['Vintra annunciator', 78, 30, 0xa1e3], ['Vintra annunciator', 300, 30, 0xab0c],
    ['QMRT_KX4_STBY_AI', 100, 100, 0xa004], ['Vintra L_Fuelquantity', 60, 60, 0x3112],
    ['Vintra R_Fuelquantity', 150, 266, 0xab2b], ['Vintra Starter Panel', 50, 30, 0xab63],
    ['Vintra Starter Panel', 150, 30, 0xab64], ['Vintra Flapswitch', 89, 50, 0xab25],
    ['Vintra Flap Position Indicator', 30, 30, 0x3010], ['ICS Control Panel', 20, 50, 0xa722],
    ['ICS Control Panel', 70, 50, 0x3150], ['ICS Control Panel', 170, 50, 0xab1b],
    ['Vintra Throttle', 40, 100, 0x31a1], ['Vintra Throttle', 100, 300, 0xab6c], ['Vintra Throttle', 220, 200, 0x3199],
    ['Vintra Throttle', 360, 200, 0xad05], ['Vintra Fuel Panel', 200, 180, 0xa43c],
    ['Vintra Fuel Panel', 60, 80, 0xab14], ['Vintra Fuel Panel', 160, 30, 0xab27],
  ];
  for (const [gauge, x, y, id] of cases) {
    await page.locator(`canvas[data-gauge="${gauge}"]`).scrollIntoViewIfNeeded();
    const p = await pagePoint(page, gauge, x, y);
    await page.mouse.move(p.x, p.y);
    await expect(page.locator('#tooltip'), `${gauge} at ${x},${y}`).toHaveText(table.get(id));
    await page.mouse.move(1, 1);
    await expect(page.locator('#tooltip')).toBeHidden();
  }
  // Every clickable area (one that sets a cursor) has a tooltip: asked of
  // the server over a grid of each gauge's bitmap, as the page asks it.
  const bare = await page.evaluate(async () => {
    const ws = new WebSocket(`ws://${location.host}/ws`);
    const replies = [];
    ws.onmessage = (e) => { if (typeof e.data === 'string') { const m = JSON.parse(e.data); if (m.type === 'hover') replies.push(m); } };
    await new Promise((r) => { ws.onopen = r; });
    const asked = [];
    for (const c of document.querySelectorAll('canvas[data-gauge]')) {
      const w = Number(c.dataset.bitmapWidth), h = Number(c.dataset.bitmapHeight);
      for (let y = 2; y < h; y += 11) {
        for (let x = 2; x < w; x += 11) {
          asked.push({ gauge: c.dataset.gauge, x, y });
          ws.send(JSON.stringify({ type: 'hover', gauge: Number(c.dataset.id), x, y }));
        }
      }
    }
    while (replies.length < asked.length) await new Promise((r) => setTimeout(r, 20));
    ws.close();
    return asked.filter((a, i) => replies[i].cursor !== 'default' && !replies[i].tooltip);
  });
  expect([...new Set(bare.map((b) => b.gauge))]).toEqual([]);

  // A formatted tooltip still wins: the speed card's weight.
  await page.locator('canvas[data-gauge="Speed Card"]').scrollIntoViewIfNeeded();
  const card = await pagePoint(page, 'Speed Card', 100, 300);
  await page.mouse.move(card.x, card.y);
  await expect(page.locator('#tooltip')).toHaveText(/^Total Weight: \d+ kg$/);
});

test('the speed card\'s close box closes its window; the header opens it again', async ({ page }) => {
  panel = await startPanel({ port: PORT });
  await openPanel(page, panel.url);
  const card = page.locator('.window-box:has(canvas[data-gauge="Speed Card"])');
  await card.scrollIntoViewIfNeeded();
  const close = await pagePoint(page, 'Speed Card', 240, 25);
  await page.mouse.click(close.x, close.y);
  await expect(card).toBeHidden();
  expect((await keysSince(0, 66506)).map((k) => k.value)).toEqual([10003]);
  // The other pages see it too, and so does a page opened now.
  const other = await page.context().newPage();
  await openPanel(other, panel.url);
  await expect(other.locator('.window-box:has(canvas[data-gauge="Speed Card"])')).toBeHidden();
  await page.click('#reopen button');
  await expect(card).toBeVisible();
  await expect(other.locator('.window-box:has(canvas[data-gauge="Speed Card"])')).toBeVisible();
  await expect(page.locator('#reopen button')).toHaveCount(0);
});

test('missing files are 404, there is a favicon', async ({ page }) => {
  panel = await startPanel({ port: PORT });
  await openPanel(page, panel.url);
  for (const target of ['/nothing.js', '/sound/nothing.wav', '/sound/../panel.cfg', '/window/0.png', '/window/x',
                        '/app.js/', '/api/nothing']) {
    const response = await rawGet(panel.base, target);
    expect(response.status, target).toBe(404);
  }
  // Sent as written (fetch would make it /panel.cfg): the sound route refuses
  // a name that leaves the sound folder.
  expect(JSON.parse((await rawGet(panel.base, '/sound/../panel.cfg')).body).error).toBe('no sound ../panel.cfg');
  // The page's WebSocket is there for an upgrade only.
  expect((await fetch(`${panel.base}ws`)).status).toBe(426);
  const icon = await fetch(`${panel.base}favicon.ico`);
  expect(icon.status).toBe(200);
  expect(icon.headers.get('content-type')).toBe('image/svg+xml');
  expect(await page.locator('link[rel=icon]').getAttribute('href')).toBe('/favicon.svg');
  expect((await fetch(`${panel.base}favicon.svg`)).status).toBe(200);
});
