// The pointer and the token inspector: a drag on a power lever moves it,
// hovering a dial shows its tooltip and the area's cursor, and a token set in
// the inspector moves a needle.
const { test, expect } = require('@playwright/test');
const { startPanel, openPanel, canvasPixels, pagePoint } = require('./live_panel');

const PORT = 18412;
let panel;
test.afterEach(async () => { if (panel) await panel.stop(); });

const element = async (name, index) => {
  const { body } = await panel.api('GET', `/api/gauge?name=${encodeURIComponent(name)}`);
  return body.elements[index];
};

test('a drag on the left power lever moves it', async ({ page }) => {
  panel = await startPanel({ port: PORT });
  await openPanel(page, panel.url);
  const throttle = 'Vintra Throttle';
  const top = await pagePoint(page, throttle, 40, 0);
  const initial = await canvasPixels(page, throttle);
  await page.mouse.click(top.x, top.y);  // full forward
  await expect.poll(async () => (await element(throttle, 10)).y).toBe(16384);
  // The picture of the lever forward may still be on its way to the page.
  await expect.poll(async () => canvasPixels(page, throttle)).not.toEqual(initial);
  const before = await canvasPixels(page, throttle);

  // Down the strip to idle, in steps, as a hand drags it.
  const idle = await pagePoint(page, throttle, 40, 242);
  await page.mouse.move(top.x, top.y);
  await page.mouse.down();
  await page.mouse.move(idle.x, idle.y, { steps: 8 });
  await page.mouse.up();
  await expect.poll(async () => (await element(throttle, 10)).y).toBe(0);
  const { body } = await panel.api('GET', '/api/trace?since=0');
  const keys = body.records.filter((r) => r.type === 'key' && r.event === 65820);
  expect(keys.at(-1).value).toBe(0);
  await expect.poll(async () => canvasPixels(page, throttle)).not.toEqual(before);
});

test('hovering a dial shows its tooltip, only that area\'s, and its cursor', async ({ page }) => {
  panel = await startPanel({ port: PORT });
  await openPanel(page, panel.url);
  const centre = await pagePoint(page, 'Vintra L-RPM', 75, 75);
  await page.mouse.move(centre.x, centre.y);
  await expect(page.locator('#tooltip')).toBeVisible();
  await expect(page.locator('#tooltip')).toHaveText('Left Prop RPM Indicator (0 RPM)');
  // Off the dial, on the speed card's plain face: no tooltip.
  await page.mouse.move(5, 5);
  await expect(page.locator('#tooltip')).toBeHidden();

  // The annunciator's TEST button takes the hand, the power lever's strip
  // the up arrow.
  const button = await pagePoint(page, 'Vintra annunciator', 78, 30);
  await page.mouse.move(button.x, button.y);
  await expect(page.locator('canvas[data-gauge="Vintra annunciator"]')).toHaveCSS('cursor', 'pointer');
  const lever = await pagePoint(page, 'Vintra Throttle', 40, 100);
  await page.mouse.move(lever.x, lever.y);
  await expect(page.locator('canvas[data-gauge="Vintra Throttle"]')).toHaveCSS('cursor', 'n-resize');
});

test('a token set in the inspector moves a needle', async ({ page }) => {
  panel = await startPanel({ port: PORT });
  await openPanel(page, panel.url);
  // Token 700 is the left propeller's RPM; element 2 the dial's needle.
  const gauge = 'Vintra L-RPM';
  const before = await canvasPixels(page, gauge);
  await page.fill('#token-number', '700');
  await page.fill('#token-value', '1500');
  await page.selectOption('#token-kind', 'value');
  await page.click('#token-set');
  await expect.poll(async () => (await element(gauge, 2)).value).toBe(1500);
  await expect(page.locator('#watch tr[data-token="700"] .token-value')).toHaveText('1500');
  await expect.poll(async () => {
    const now = await canvasPixels(page, gauge);
    return now.some((v, i) => v !== before[i]);
  }).toBe(true);
  // An integer into the value's first four bytes.
  await page.fill('#token-value', '7');
  await page.selectOption('#token-kind', 'int');
  await page.click('#token-set');
  await expect.poll(async () => (await panel.api('GET', '/api/token/700')).body.value).not.toBe(1500);
});
