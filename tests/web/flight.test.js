// The pilot's hands at the live panel: the key map shown, the keyboard's and
// a gamepad's elevator, ailerons and rudder reaching the flight and the
// recording as `fly controls` lines, bad values refused.
const { test, expect } = require('@playwright/test');
const fs = require('fs');
const { startPanel, openPanel } = require('./live_panel');

const PORT = 18428;
let panel;
test.afterEach(async () => { if (panel) await panel.stop(); });

const recorded = () => fs.readFileSync(panel.recordFile, 'utf8');

test('keyboard and gamepad fly, and the recording keeps them', async ({ page }) => {
  panel = await startPanel({ port: PORT, record: true });
  test.skip(!/^flight on$/m.test(recorded()), 'no flight here (JSBSim is not installed)');
  // A gamepad of the test's own, its stick where the test puts it.
  await page.addInitScript(() => {
    window.testStick = [0, 0, 0, 0];
    navigator.getGamepads = () => [{ axes: window.testStick }];
  });
  await openPanel(page, panel.url);
  await expect(page.locator('#flight')).toContainText('nose up');
  await expect(page.locator('#flight')).toContainText('rudder right');

  await page.keyboard.down('ArrowDown');
  await expect.poll(recorded).toMatch(/^fly controls 0\.50 0\.00 0\.00$/m);
  await page.keyboard.down('Shift');
  await page.keyboard.down('ArrowRight');
  await expect.poll(recorded).toMatch(/^fly controls 0\.50 1\.00 0\.00$/m);
  await page.keyboard.up('ArrowRight');
  await page.keyboard.up('Shift');
  await page.keyboard.up('ArrowDown');
  await expect.poll(recorded).toMatch(/fly controls 0\.00 0\.00 0\.00\n[^]*$/);

  await page.evaluate(() => { window.testStick = [-0.25, 0.4, 0.6, 0]; });
  await expect.poll(recorded).toMatch(/^fly controls 0\.40 -0\.25 0\.60$/m);
  // Ticks between the lines keep the recording's timing.
  expect(recorded()).toMatch(/^tick( \d+)?\nfly controls 0\.50 0\.00 0\.00$/m);
});

test('hands out of range are refused', async ({ page }) => {
  panel = await startPanel({ port: PORT });
  await openPanel(page, panel.url);
  const reply = await page.evaluate(() => new Promise((resolve) => {
    const ws = new WebSocket(`ws://${location.host}/ws`);
    ws.onmessage = (event) => {
      const m = JSON.parse(event.data);
      if (m.type === 'error') { resolve(m); ws.close(); }
    };
    ws.onopen = () => ws.send(JSON.stringify({ type: 'fly', elevator: 2, aileron: 0, rudder: 0 }));
  }));
  expect(JSON.stringify(reply)).toContain('elevator must be a number from -1 to 1');
});
