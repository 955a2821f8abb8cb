// The page and `render` alike: a window's background picture (file=) drawn
// on the page pixel for pixel as `render` draws it, and every panel-file
// error read as FILE:LINE: what, the same in serve, run and render.
const { test, expect } = require('@playwright/test');
const { execFileSync, spawnSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { startPanel, openPanel } = require('./live_panel');

const PORT = 18415;
let panel;
test.afterEach(async () => { if (panel) await panel.stop(); });

// An uncompressed 24-bit BMP, as panel backgrounds are kept: bottom-up
// rows of blue, green, red, each padded to four bytes.
function bmp(width, height, colour) {
  const row = Math.ceil((width * 3) / 4) * 4;
  const size = 54 + row * height;
  const b = Buffer.alloc(size);
  b.write('BM', 0, 'latin1');
  b.writeUInt32LE(size, 2);
  b.writeUInt32LE(54, 10);
  b.writeUInt32LE(40, 14);
  b.writeInt32LE(width, 18);
  b.writeInt32LE(height, 22);
  b.writeUInt16LE(1, 26);
  b.writeUInt16LE(24, 28);
  b.writeUInt32LE(row * height, 34);
  for (let y = 0; y < height; ++y) {
    for (let x = 0; x < width; ++x) {
      const [r, g, bl] = colour(x, y);
      const at = 54 + (height - 1 - y) * row + x * 3;
      b[at] = bl; b[at + 1] = g; b[at + 2] = r;
    }
  }
  return b;
}

const env = process.env;
const panelhost = (args, options = {}) => spawnSync(env.PANELHOST, ['--modules', env.PANEL_MODULES,
  '--root', env.PANEL_SIM_ROOT, ...args], { encoding: 'utf8', timeout: 20000, ...options });

test('a window\'s background picture on the page is render\'s, pixel for pixel', async ({ page }) => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'panel-file-'));
  fs.writeFileSync(path.join(dir, 'backdrop.bmp'),
                   bmp(90, 60, (x, y) => [(x * 7) & 255, (y * 11) & 255, ((x ^ y) * 5) & 255]));
  const cfg = path.join(dir, 'panel.cfg');
  fs.writeFileSync(cfg, '[Window Titles]\nWindow00=Backdrop\nWindow01=Dial\n\n[Window00]\nfile=backdrop.bmp\n'
                   + 'size_mm=90,60\ngauge00=Vintra_V2!Vintra stall, 60, 30, 20\n\n'
                   + '[Window01]\ngauge00=Vintra_V2!Vintra L-RPM, 0, 0, 100\n');
  const out = path.join(dir, 'render.png');
  const rendered = panelhost(['render', '--panel', cfg, '--ticks', '1', '--out', out]);
  expect(rendered.status, rendered.stderr).toBe(0);

  panel = await startPanel({ port: PORT, panel: cfg });
  await openPanel(page, panel.url);
  const background = page.locator('.window[data-title="Backdrop"] canvas.background');
  await expect(background).toHaveAttribute('data-drawn', '1');
  const { body } = await panel.api('GET', '/api/layout');
  const where = body.layout.windows[0].background;
  expect(where).toMatchObject({ width: 90, height: 60 });

  const png = fs.readFileSync(out).toString('base64');
  const [onPage, inRender] = await page.evaluate(async ({ data, x, y }) => {
    const bg = document.querySelector('.window[data-title="Backdrop"] canvas.background');
    const mine = Array.from(bg.getContext('2d').getImageData(0, 0, bg.width, bg.height).data);
    // Decoded here rather than fetched: the page's policy lets it connect to
    // its own server only.
    const bytes = Uint8Array.from(atob(data), (ch) => ch.charCodeAt(0));
    const bitmap = await createImageBitmap(new Blob([bytes], { type: 'image/png' }),
                                           { premultiplyAlpha: 'none', colorSpaceConversion: 'none' });
    const c = new OffscreenCanvas(bitmap.width, bitmap.height);
    c.getContext('2d').drawImage(bitmap, 0, 0);
    return [mine, Array.from(c.getContext('2d').getImageData(x, y, bg.width, bg.height).data)];
  }, { data: png, x: where.x, y: where.y });
  // Where the stall lamp covers it the page shows the lamp's own canvas;
  // everywhere else the two pictures agree exactly.
  let compared = 0;
  for (let y = 0; y < 60; ++y) {
    for (let x = 0; x < 90; ++x) {
      if (x >= 60 && y >= 30) continue;
      const i = (y * 90 + x) * 4;
      expect(onPage.slice(i, i + 4), `pixel ${x},${y}`).toEqual(inRender.slice(i, i + 4));
      ++compared;
    }
  }
  expect(compared).toBeGreaterThan(4000);
  // Not a blank picture compared with a blank picture.
  expect(onPage.slice(4 * 10, 4 * 10 + 3)).toEqual([70, 0, 50]);
});

test('panel-file errors read FILE:LINE: what in serve, run and render alike', async () => {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'panel-errors-'));
  const files = {
    'unknown.cfg': ['[Window00]\ngauge00=Vintra_V2!Vintra L-RPM, 0, 0\ngauge01=Vintra_V2!No Such Gauge, 0, 0\n',
                    /:3: unknown gauge: Vintra_V2!No Such Gauge$/],
    'syntax.cfg': ['[Window00]\n\nthis line has no equals sign\n', /:3: /],
    'number.cfg': ['[Window00]\ngauge00=Vintra_V2!Vintra L-RPM, x, 0\n', /:2: /],
  };
  for (const [name, [text, what]] of Object.entries(files)) {
    const file = path.join(dir, name);
    fs.writeFileSync(file, text);
    const said = [];
    for (const command of [['run'], ['render', '--out', path.join(dir, 'x.png')], ['serve', '--port', '0']]) {
      const r = panelhost([command[0], '--panel', file, ...command.slice(1)]);
      expect(r.status, `${command[0]} ${name}`).toBe(2);
      said.push(r.stderr.trim().split('\n')[0]);
    }
    expect(said[0].startsWith(`${file}:`), said[0]).toBe(true);
    expect(said[0]).toMatch(what);
    expect(said).toEqual([said[0], said[0], said[0]]);
  }
});
