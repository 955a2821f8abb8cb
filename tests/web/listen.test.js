// `serve --listen ADDRESS`: a screen on another machine. The server runs in a
// network namespace of its own, the client in another, joined by a veth pair
// with addresses this test makes; every request and the WebSocket need the
// access token printed with the page's address, Host and Origin must name
// that address, and nothing answers on the server's loopback.
const { test, expect } = require('@playwright/test');
const { execFileSync, spawn } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');

const PORT = 18420;
const tag = String(process.pid % 100000);
const serverNs = `pnl-s${tag}`;
const clientNs = `pnl-c${tag}`;
const net = `10.200.${process.pid % 250}`;
const serverIp = `${net}.1`;
const clientIp = `${net}.2`;

const ip = (...args) => execFileSync('ip', args, { stdio: ['ignore', 'pipe', 'pipe'] });

// Network namespaces need root (the suite runs as root) and `ip netns`.
function namespacesPossible() {
  if (!process.getuid || process.getuid() !== 0) return 'not root';
  try {
    ip('netns', 'add', serverNs);
    ip('netns', 'del', serverNs);
    return null;
  } catch (e) {
    return `ip netns add failed: ${String(e.stderr || e.message).trim()}`;
  }
}
const impossible = namespacesPossible();

function setUp() {
  ip('netns', 'add', serverNs);
  ip('netns', 'add', clientNs);
  ip('link', 'add', `pvs${tag}`, 'type', 'veth', 'peer', 'name', `pvc${tag}`);
  ip('link', 'set', `pvs${tag}`, 'netns', serverNs);
  ip('link', 'set', `pvc${tag}`, 'netns', clientNs);
  for (const [ns, dev, addr] of [[serverNs, `pvs${tag}`, serverIp], [clientNs, `pvc${tag}`, clientIp]]) {
    ip('-n', ns, 'addr', 'add', `${addr}/30`, 'dev', dev);
    ip('-n', ns, 'link', 'set', dev, 'up');
    ip('-n', ns, 'link', 'set', 'lo', 'up');
  }
}
function tearDown() {
  for (const ns of [serverNs, clientNs]) {
    try { ip('netns', 'del', ns); } catch (e) { /* not made */ }
  }
}

// Requests made from inside a namespace by a small node client; each
// answer's status (and a cookie, when one is set). A WebSocket upgrade is
// answered 101 when taken.
function requestsFrom(ns, requests) {
  const client = `
    const http = require('http');
    const requests = ${JSON.stringify(requests)};
    (async () => {
      const out = [];
      for (const r of requests) {
        out.push(await new Promise((resolve) => {
          const headers = Object.assign({}, r.headers || {});
          if (r.upgrade) Object.assign(headers, { Connection: 'Upgrade', Upgrade: 'websocket',
            'Sec-WebSocket-Version': '13', 'Sec-WebSocket-Key': 'dGhlIHNhbXBsZSBub25jZQ==' });
          const req = http.request({ host: r.host, port: r.port, path: r.path, method: r.method || 'GET',
                                     headers, setHost: !headers.Host });
          req.on('response', (res) => {
            let body = '';
            res.on('data', (d) => { body += d; });
            res.on('end', () => resolve({ status: res.statusCode, cookie: res.headers['set-cookie'] || null, body }));
          });
          req.on('upgrade', (res, socket) => { socket.destroy(); resolve({ status: res.statusCode }); });
          req.on('error', (e) => resolve({ error: e.code }));
          req.end(r.body);
        }));
      }
      process.stdout.write(JSON.stringify(out));
    })();`;
  const out = execFileSync('ip', ['netns', 'exec', ns, process.execPath, '-e', client], { encoding: 'utf8' });
  return JSON.parse(out);
}

test.describe('serve --listen', () => {
  test.skip(impossible !== null, `network namespaces cannot be made here: ${impossible}`);
  let server;
  test.beforeAll(() => { tearDown(); setUp(); });
  test.afterAll(async () => {
    if (server && server.exitCode === null) {
      const exited = new Promise((resolve) => server.on('exit', resolve));
      server.kill('SIGTERM');
      await exited;
    }
    tearDown();
  });

  test('the address only, and with its access token only', async () => {
    const root = fs.mkdtempSync(path.join(os.tmpdir(), 'panel-listen-'));
    fs.cpSync(path.join(process.env.PANEL_SIM_ROOT, 'Sound'), path.join(root, 'Sound'), { recursive: true });
    server = spawn('ip', ['netns', 'exec', serverNs, process.env.PANELHOST, '--modules', process.env.PANEL_MODULES,
                          '--root', root, 'serve', '--panel', path.join(process.env.PANEL_EXAMPLES, 'panel.cfg'),
                          '--port', String(PORT), '--listen', serverIp], { stdio: ['ignore', 'pipe', 'pipe'] });
    let stdout = '', stderr = '';
    server.stderr.on('data', (d) => { stderr += d; });
    const url = await new Promise((resolve, reject) => {
      const timer = setTimeout(() => reject(new Error(`serve did not start: ${stderr}`)), 15000);
      server.stdout.on('data', (d) => {
        stdout += d;
        const m = stdout.match(/(http:\/\/\S+\/\?token=[0-9a-f]+)/);
        if (m) { clearTimeout(timer); resolve(m[1]); }
      });
    });
    const token = new URL(url).searchParams.get('token');
    expect(new URL(url).host).toBe(`${serverIp}:${PORT}`);
    expect(token).toMatch(/^[0-9a-f]{32}$/);

    const at = { host: serverIp, port: PORT };
    const wrong = token.replace(/^./, token[0] === '0' ? '1' : '0');
    const cookie = `panelhost_token_${PORT}=${token}`;
    const answers = requestsFrom(clientNs, [
      // Without the token (or with a wrong one): 401, page, API and WebSocket alike.
      { ...at, path: '/' },
      { ...at, path: `/?token=${wrong}` },
      { ...at, path: `/?token=${token.slice(0, 31)}` },
      { ...at, path: '/api/layout' },
      { ...at, path: '/app.js' },
      { ...at, path: '/sound/QMRT_Click2.wav' },
      { ...at, path: '/favicon.ico' },
      { ...at, path: '/api/control', method: 'POST', body: '{"pause":true}' },
      { ...at, path: '/api/script', method: 'POST', body: 'set pitot_heat 1\n' },
      { ...at, path: '/ws', upgrade: true },
      { ...at, path: '/ws', upgrade: true, headers: { Cookie: `panelhost_token_${PORT}=${wrong}` } },
      // With it: the page, which hands the token on as a cookie; then the
      // cookie, the address or a bearer token open everything else.
      { ...at, path: `/?token=${token}` },
      { ...at, path: '/api/layout', headers: { Cookie: cookie } },
      { ...at, path: '/app.js', headers: { Cookie: `other=1; ${cookie}` } },
      { ...at, path: `/api/stats?token=${token}` },
      { ...at, path: '/api/stats', headers: { Authorization: `Bearer ${token}` } },
      { ...at, path: '/sound/QMRT_Click2.wav', headers: { Cookie: cookie } },
      { ...at, path: `/sound/QMRT_Click2.wav?token=${token}` },
      { ...at, path: '/ws', upgrade: true, headers: { Cookie: cookie, Origin: `http://${serverIp}:${PORT}` } },
      { ...at, path: `/ws?token=${token}`, upgrade: true },
      // The token does not lift the Host and Origin checks.
      { ...at, path: '/api/layout', headers: { Cookie: cookie, Host: `127.0.0.1:${PORT}` } },
      { ...at, path: '/api/layout', headers: { Cookie: cookie, Host: `localhost:${PORT}` } },
      { ...at, path: '/api/control', method: 'POST', body: '{"pause":true}',
        headers: { Cookie: cookie, Origin: 'http://attacker.example' } },
      { ...at, path: '/api/script', method: 'POST', body: 'set pitot_heat 2\n',
        headers: { Cookie: cookie, Origin: 'http://attacker.example' } },
      { ...at, path: '/ws', upgrade: true, headers: { Cookie: cookie, Origin: 'http://attacker.example' } },
      { ...at, path: '/api/token/pitot_heat', headers: { Cookie: cookie } },
    ]);
    expect(answers.map((a) => a.status)).toEqual([
      401, 401, 401, 401, 401, 401, 401, 401, 401, 401, 401,
      200, 200, 200, 200, 200, 200, 200, 101, 101,
      403, 403, 403, 403, 403, 200]);
    // The answers without the token say nothing of it.
    for (const a of answers.slice(0, 11)) expect(a.body || '').not.toContain(token);
    const set = answers[11].cookie.join(';');
    expect(answers[16].body.startsWith('RIFF')).toBe(true);
    expect(set).toContain(cookie);
    expect(set).toMatch(/HttpOnly/);
    expect(set).toMatch(/SameSite=Strict/);
    // The pause asked for without the token was not made, and neither
    // script ran.
    expect(JSON.parse(answers[12].body).state.paused).toBe(false);
    expect(JSON.parse(answers[answers.length - 1].body).value).toBe(0);

    // Bound to that address only: nothing answers on the server's own
    // loopback.
    const local = requestsFrom(serverNs, [{ host: '127.0.0.1', port: PORT, path: `/?token=${token}` }]);
    expect(local[0].error).toBe('ECONNREFUSED');

    // The token is printed once, in the page's address, and nowhere else.
    const exited = new Promise((resolve) => server.on('exit', resolve));
    server.kill('SIGTERM');
    await exited;
    expect(stdout.split(token).length - 1).toBe(1);
    expect(stderr).not.toContain(token);
  });
});

test('serve without --listen stays on 127.0.0.1 without a token; --listen takes one address', async () => {
  const { startPanel } = require('./live_panel');
  const panel = await startPanel({ port: PORT + 1 });
  try {
    expect(panel.url).toBe(`http://127.0.0.1:${PORT + 1}/`);
    expect((await panel.api('GET', '/api/stats')).status).toBe(200);
  } finally {
    await panel.stop();
  }
  for (const address of ['0.0.0.0', '::', 'not-an-address']) {
    let out = '';
    try {
      execFileSync(process.env.PANELHOST, ['--modules', process.env.PANEL_MODULES, '--root', process.env.PANEL_SIM_ROOT,
                                           'serve', '--panel', path.join(process.env.PANEL_EXAMPLES, 'panel.cfg'),
                                           '--port', '0', '--listen', address], { stdio: 'pipe', timeout: 15000 });
    } catch (e) {
      out = String(e.stderr);
      expect(e.status).toBe(2);
    }
    expect(out).toContain('--listen takes');
  }
});

test('the page opened at its address with the token works whole; without it the browser gets 401', async ({ browser }) => {
  const { startPanel, openPanel, pagePoint } = require('./live_panel');
  const panel = await startPanel({ port: PORT + 2, listen: '127.0.0.1' });
  try {
    expect(panel.url).toMatch(new RegExp(`^http://127\\.0\\.0\\.1:${PORT + 2}/\\?token=[0-9a-f]{32}$`));
    const context = await browser.newContext();
    const page = await context.newPage();
    // Styles, script, pictures and the WebSocket all carry the token.
    await openPanel(page, panel.url);
    const seq = (await panel.api('GET', '/api/trace')).body.last;
    const p = await pagePoint(page, 'Vintra Flapswitch', 89, 180);
    await page.mouse.click(p.x, p.y);
    await expect.poll(async () => (await panel.api('GET', `/api/trace?since=${seq}`)).body.records
      .some((r) => r.type === 'key' && r.event === 65758)).toBe(true);
    await context.close();
    const stranger = await browser.newContext();
    const response = await (await stranger.newPage()).goto(panel.base);
    expect(response.status()).toBe(401);
    await stranger.close();
  } finally {
    await panel.stop();
  }
});
