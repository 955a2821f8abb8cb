// Clicking TEST on the annunciator lights its lamps, in the page's pixels and
// in the gauge's record.
const { test, expect } = require('@playwright/test');
const { startPanel, openPanel, canvasPixels, pagePoint } = require('./live_panel');

const PORT = 18411;
const ANNUNCIATOR = 'Vintra annunciator';
// Panel power on, pressures up: no light but high torque; past the start-up hold.
const POWERED = `set 566 1\nset 576 1\nset 364 1\nset 13 1\nset 895 1\nset 896 1\nset 148 7000
set 183 7000\nset 639 1\nset 658 1\nset 703 0.5\nset 711 0.5\nset 140 1300\ntick 92\n`;

let panel;
test.afterEach(async () => { if (panel) await panel.stop(); });

test('TEST lights every lamp, on the page and in the record', async ({ page }) => {
  panel = await startPanel({ port: PORT, script: POWERED });
  await openPanel(page, panel.url);
  const canvas = page.locator(`canvas[data-gauge="${ANNUNCIATOR}"]`);
  await expect(canvas).toHaveAttribute('data-bitmap-width', /^\d+$/);
  const lamp = async (index) => {
    const { body } = await panel.api('GET', `/api/gauge?name=${encodeURIComponent(ANNUNCIATOR)}`);
    return body.elements[index].hidden;  // a lamp's cover is hidden while it is lit
  };
  expect(await lamp(24)).toBe(false);
  // The unlit strip drawn on the page first (its pixels are not all clear).
  await expect.poll(async () => (await canvasPixels(page, ANNUNCIATOR)).some((v) => v !== 0))
    .toBe(true);
  const before = await canvasPixels(page, ANNUNCIATOR);

  const test_button = await pagePoint(page, ANNUNCIATOR, 78, 30);
  await page.mouse.click(test_button.x, test_button.y);
  await expect.poll(() => lamp(24)).toBe(true);
  // Held lit while the page is looked at: the lamp test lasts 32 ticks, less
  // than two seconds, and a slow build may not show it within them.
  await panel.api('POST', '/api/control', { pause: true });
  expect(await lamp(3)).toBe(true);
  expect(await lamp(27)).toBe(true);
  // The lit picture reached the page: many pixels of the strip changed.
  await expect.poll(async () => {
    const after = await canvasPixels(page, ANNUNCIATOR);
    let changed = 0;
    for (let i = 0; i < after.length; i += 4) {
      if (after[i] !== before[i] || after[i + 1] !== before[i + 1] || after[i + 2] !== before[i + 2]) ++changed;
    }
    return changed;
  }).toBeGreaterThan(500);
  // The lamp test ends by itself after 32 ticks.
  await panel.api('POST', '/api/control', { pause: false });
  await expect.poll(() => lamp(24), { timeout: 10000 }).toBe(false);
});
