// Starts `panelhost serve` for a test on the port its file owns, in a fresh
// folder holding a copy of the build's sounds, and stops it (SIGTERM) afterwards.
const { spawn, execFileSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

const panelhost = process.env.PANELHOST;
const modules = process.env.PANEL_MODULES;
const simRoot = process.env.PANEL_SIM_ROOT;
const examples = process.env.PANEL_EXAMPLES;
if (!panelhost || !modules || !simRoot || !examples) {
  throw new Error('set PANELHOST, PANEL_MODULES, PANEL_SIM_ROOT and PANEL_EXAMPLES (scripts/test.sh does)');
}

async function startPanel({ port, script, record, panel, listen } = {}) {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'panel-web-'));
  // Only the sounds: stored files a person's own run left in the build's
  // folder must not become this test's starting values.
  fs.cpSync(path.join(simRoot, 'Sound'), path.join(root, 'Sound'), { recursive: true });
  const args = ['--modules', modules, '--root', root, 'serve', '--panel',
                panel || path.join(examples, 'panel.cfg'), '--port', String(port)];
  if (listen) args.push('--listen', listen);
  let recordFile = null;
  if (record) {
    recordFile = path.join(root, 'session.scn');
    args.push('--record', recordFile);
  }
  if (script) {
    const scriptFile = path.join(root, 'setup.scn');
    fs.writeFileSync(scriptFile, script);
    args.push(scriptFile);
  }
  const proc = spawn(panelhost, args, { stdio: ['ignore', 'pipe', 'pipe'] });
  let stderr = '';
  proc.stderr.on('data', (d) => { stderr += d; });
  const url = await new Promise((resolve, reject) => {
    let out = '';
    const timer = setTimeout(() => reject(new Error(`panelhost serve did not start: ${stderr}`)), 15000);
    proc.stdout.on('data', (d) => {
      out += d;
      const m = out.match(/(http:\/\/[\d.]+:\d+\/(\?token=[0-9a-f]+)?)/);
      if (m) { clearTimeout(timer); resolve(m[1]); }
    });
    proc.on('exit', (code) => { clearTimeout(timer); reject(new Error(`panelhost serve exited ${code}: ${stderr}`)); });
  });
  const base = url.replace(/\?.*$/, '');
  const token = new URL(url).searchParams.get('token');
  const api = async (method, target, body) => {
    const response = await fetch(base + target.replace(/^\//, ''), {
      method, body: body === undefined ? undefined : (typeof body === 'string' ? body : JSON.stringify(body)),
      headers: token ? { Authorization: `Bearer ${token}` } : {},
    });
    return { status: response.status, body: await response.json() };
  };
  const stop = async () => {
    if (proc.exitCode !== null) return proc.exitCode;
    const exited = new Promise((resolve) => proc.on('exit', (code) => resolve(code)));
    proc.kill('SIGTERM');
    return exited;
  };
  return { url, base, token, root, proc, api, stop, recordFile, stderr: () => stderr };
}

// The panel's trace from a replay of a scenario script.
function replay(scriptFile) {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'panel-replay-'));
  // Only the sounds: stored files a person's own run left in the build's
  // folder must not become this test's starting values.
  fs.cpSync(path.join(simRoot, 'Sound'), path.join(root, 'Sound'), { recursive: true });
  const out = execFileSync(panelhost, ['--modules', modules, '--root', root, 'script', scriptFile],
                           { encoding: 'utf8' });
  return out.trim().split('\n').map((line) => JSON.parse(line));
}

// Opens the page and waits until every gauge has its first picture.
async function openPanel(page, url) {
  await page.goto(url);
  await page.waitForFunction(() => {
    const gauges = document.querySelectorAll('canvas[data-gauge]');
    return gauges.length > 0 && [...gauges].every((c) => c.dataset.tick !== undefined);
  });
}

// The page's pixels of a gauge's canvas, as a hash-free array of RGBA bytes.
async function canvasPixels(page, name) {
  return page.evaluate((n) => {
    const c = document.querySelector(`canvas[data-gauge="${n}"]`);
    return Array.from(c.getContext('2d').getImageData(0, 0, c.width, c.height).data);
  }, name);
}

// Page coordinates of a bitmap pixel of a gauge (its centre).
async function pagePoint(page, name, x, y) {
  const c = page.locator(`canvas[data-gauge="${name}"]`);
  const box = await c.boundingBox();
  const bw = Number(await c.getAttribute('data-bitmap-width'));
  const bh = Number(await c.getAttribute('data-bitmap-height'));
  return { x: box.x + (x + 0.5) * box.width / bw, y: box.y + (y + 0.5) * box.height / bh };
}

module.exports = { startPanel, replay, openPanel, canvasPixels, pagePoint };
