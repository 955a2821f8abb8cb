// Writes docs/serve.png, the README's picture of the live panel's page:
//   PANELHOST=... PANEL_MODULES=... PANEL_SIM_ROOT=... PANEL_EXAMPLES=... node tests/web/screenshot.js
const { chromium } = require('@playwright/test');
const path = require('path');
const { startPanel, openPanel, pagePoint } = require('./live_panel');
const config = require('./playwright.config');

(async () => {
  const panel = await startPanel({ port: 18419, script: 'set 566 1\nset 576 1\nset 700 1850\nset 624 64\ntick 100\n' });
  const browser = await chromium.launch(config.use.launchOptions);
  const page = await browser.newPage({ viewport: { width: 2330, height: 1100 } });
  await openPanel(page, panel.url);
  await page.fill('#token-number', '700');
  await page.click('#token-watch');
  const dial = await pagePoint(page, 'Vintra L-RPM', 75, 75);
  await page.mouse.move(dial.x, dial.y);
  await page.waitForTimeout(600);
  await page.screenshot({ path: path.join(__dirname, '..', '..', 'docs', 'serve.png') });
  await browser.close();
  await panel.stop();
})();
