// The live panel's page: draws the gauges the server sends, passes the
// pointer on at bitmap coordinates, and shows tokens, key events and sounds.
'use strict';

const panelDiv = document.getElementById('panel');
const panelArea = document.getElementById('panel-area');
const tooltip = document.getElementById('tooltip');
const canvases = [];          // by gauge id
const drawn = [];             // the last picture number drawn, by gauge id
const windowBoxes = [];       // by window index: {box, frame, width, height, x, y, ident, title}
let pictureCount = 0;         // pictures received, in order
let ws = null;
let state = {};
let pressed = null;           // {id, pointerId} while a button or finger is down on a gauge
let hoverPending = null;      // the latest pointer position to report, or null
let hoverScheduled = false;
const keyRecords = [];
const soundRecords = [];
const watched = new Map();    // token number -> table cell
const tokenNames = new Map(); // number -> name, from the simulator's table
const tokenNumbers = new Map();  // name -> number
const keyNames = new Map();   // key event number -> name

// What tests and benchmarks look at.
window.livePanel = { pictures: 0, lastPicture: {}, errors: [], records: [], sent: [], scale: 1 };

// A server listening beyond this machine wants its access token with every
// request: it came with the page's address (and as a cookie).
const accessToken = new URLSearchParams(location.search).get('token');
function withToken(url) {
  if (!accessToken) return url;
  return `${url}${url.includes('?') ? '&' : '?'}token=${encodeURIComponent(accessToken)}`;
}

// ---- Connection --------------------------------------------------------------

function connect() {
  ws = new WebSocket(withToken(`ws://${location.host}/ws`));
  ws.binaryType = 'arraybuffer';
  ws.onopen = () => setConnection('connected', false);
  ws.onclose = () => {
    setConnection('disconnected: reload to reconnect', true);
  };
  ws.onmessage = (event) => {
    if (typeof event.data === 'string') onText(JSON.parse(event.data));
    else onPicture(event.data);
  };
}

function setConnection(text, lost) {
  const el = document.getElementById('connection');
  el.textContent = text;
  el.classList.toggle('lost', lost);
}

function send(message) {
  if (ws && ws.readyState === WebSocket.OPEN) ws.send(JSON.stringify(message));
  if (message.type !== 'hover') {
    window.livePanel.sent.push(message);
    if (window.livePanel.sent.length > 200) window.livePanel.sent.shift();
  }
}

function onText(message) {
  switch (message.type) {
    case 'hello':
      if (message.names) takeNames(message.names);
      layOut(message.layout);
      onState(message.state);
      break;
    case 'state': onState(message); break;
    case 'trace': onTrace(message.records); break;
    case 'hover': onHover(message); break;
    case 'error': showError(message.message); break;
    case 'token': updateWatched(message); break;
    default: break;
  }
}

// ---- Layout and pictures ------------------------------------------------------

// Each window of the panel is a box of its own on the page, the boxes in
// rows as wide as the page allows; each is scaled as a whole, so a gauge's
// pixels keep their proportions and the pointer maps through the scale.
function layOut(layout) {
  panelDiv.replaceChildren();
  canvases.length = 0;
  drawn.length = 0;
  windowBoxes.length = 0;
  layout.windows.forEach((w, index) => {
    const box = document.createElement('div');
    box.className = 'window-box';
    box.dataset.window = index;
    const frame = document.createElement('div');
    frame.className = 'window';
    frame.dataset.title = w.title;
    Object.assign(frame.style, { width: `${w.width}px`, height: `${w.height}px` });
    const title = document.createElement('div');
    title.className = 'title';
    title.textContent = w.title;
    frame.append(title);
    if (w.background) {
      // The window's own picture (its file= background), under its gauges.
      const bg = document.createElement('canvas');
      bg.className = 'background';
      bg.width = w.background.width;
      bg.height = w.background.height;
      Object.assign(bg.style, { left: `${w.background.x - w.x}px`, top: `${w.background.y - w.y}px`,
                                width: `${w.background.width}px`, height: `${w.background.height}px` });
      frame.append(bg);
      fetch(withToken(w.background.url))
        .then((r) => (r.ok ? r.blob() : Promise.reject(new Error(r.statusText))))
        .then((blob) => createImageBitmap(blob, { premultiplyAlpha: 'none', colorSpaceConversion: 'none' }))
        .then((bitmap) => {
          bg.getContext('2d').drawImage(bitmap, 0, 0);
          bitmap.close();
          bg.dataset.drawn = '1';
        })
        .catch((e) => showError(`the picture of window ${w.title}: ${e.message}`));
    }
    box.append(frame);
    panelDiv.append(box);
    windowBoxes[index] = { box, frame, width: w.width, height: w.height, x: w.x, y: w.y,
                           ident: w.ident, title: w.title };
  });
  for (const g of layout.gauges) {
    const c = document.createElement('canvas');
    c.className = 'gauge';
    c.width = Math.max(1, g.width);
    c.height = Math.max(1, g.height);
    const win = windowBoxes[g.window];
    Object.assign(c.style, { left: `${g.x - win.x}px`, top: `${g.y - win.y}px`, width: `${g.width}px`,
                             height: `${g.height}px` });
    c.dataset.gauge = g.name;
    c.dataset.module = g.module;
    c.dataset.id = g.id;
    c.dataset.bitmapWidth = g.bitmap_width;
    c.dataset.bitmapHeight = g.bitmap_height;
    attachPointer(c, g.id);
    canvases[g.id] = c;
    drawn[g.id] = 0;
    win.frame.append(c);
  }
  applyScale();
}

function onPicture(buffer) {
  const view = new DataView(buffer);
  const id = view.getUint32(0, true);
  const tick = view.getUint32(4, true);
  const number = ++pictureCount;
  const blob = new Blob([buffer.slice(8)], { type: 'image/png' });
  createImageBitmap(blob).then((bitmap) => {
    const c = canvases[id];
    // Decoding is asynchronous: an older picture never covers a newer one.
    if (!c || drawn[id] > number) return;
    drawn[id] = number;
    const ctx = c.getContext('2d');
    ctx.clearRect(0, 0, c.width, c.height);
    ctx.drawImage(bitmap, 0, 0);
    bitmap.close();
    c.dataset.tick = tick;
    window.livePanel.pictures += 1;
    window.livePanel.lastPicture[c.dataset.gauge] = performance.now();
  });
}

// ---- Scale -------------------------------------------------------------------
// Fit width: the widest window fills the panel's width. Fit whole: every
// open window shows at once. 1:1: a gauge pixel is a screen pixel. The
// choice and the sidebar's folding are kept in the browser for the next visit.

const kGap = 12;
const scaleChoice = document.getElementById('scale');
const sidebarButton = document.getElementById('sidebar-toggle');
function stored(key, fallback) {
  try { return localStorage.getItem(key) ?? fallback; } catch (e) { return fallback; }
}
function store(key, value) {
  try { localStorage.setItem(key, value); } catch (e) { /* storage refused: not kept */ }
}
scaleChoice.value = stored('livePanel.scale', 'width');
if (!scaleChoice.value) scaleChoice.value = 'width';
scaleChoice.addEventListener('change', () => {
  store('livePanel.scale', scaleChoice.value);
  applyScale();
});
function setSidebar(folded) {
  document.body.classList.toggle('folded', folded);
  sidebarButton.textContent = folded ? 'Show sidebar' : 'Hide sidebar';
  sidebarButton.setAttribute('aria-expanded', String(!folded));
}
setSidebar(stored('livePanel.sidebar', 'open') === 'folded');
sidebarButton.addEventListener('click', () => {
  const folded = !document.body.classList.contains('folded');
  store('livePanel.sidebar', folded ? 'folded' : 'open');
  setSidebar(folded);
  applyScale();
});

function openWindows() { return windowBoxes.filter((w) => w && !w.box.hidden); }

// The height the open windows take in rows of the given width at scale s.
function flowHeight(s, width) {
  let x = 0, y = 0, row = 0;
  for (const w of openWindows()) {
    const ww = w.width * s, wh = w.height * s;
    if (x > 0 && x + ww > width) { y += row + kGap; x = 0; row = 0; }
    x += ww + kGap;
    row = Math.max(row, wh);
  }
  return y + row;
}

function applyScale() {
  const open = openWindows();
  if (!open.length) return;
  const width = Math.max(100, panelArea.clientWidth);
  const top = panelArea.getBoundingClientRect().top + window.scrollY;
  const height = Math.max(100, window.innerHeight - top - kGap);
  const widest = Math.max(...open.map((w) => w.width));
  let s = 1;
  if (scaleChoice.value === 'width') {
    s = Math.min(2, width / widest);
  } else if (scaleChoice.value === 'whole') {
    // The largest scale at which the rows fit the height as well.
    let lo = 0.05, hi = Math.min(2, width / widest);
    if (flowHeight(hi, width) <= height) lo = hi;
    for (let i = 0; i < 40 && hi - lo > 0.0005; ++i) {
      const mid = (lo + hi) / 2;
      if (flowHeight(mid, width) <= height) lo = mid; else hi = mid;
    }
    s = lo;
  }
  window.livePanel.scale = s;
  for (const w of windowBoxes) {
    if (!w) continue;
    // Whole pixels for the box, so rounding never wraps a row it fits in.
    w.box.style.width = `${Math.floor(w.width * s)}px`;
    w.box.style.height = `${Math.floor(w.height * s)}px`;
    w.frame.style.transform = `scale(${s})`;
  }
}
new ResizeObserver(() => applyScale()).observe(panelArea);

// Closed windows (the speed card's close box) leave the page; a button in
// the header opens each again.
function showWindows(closed) {
  const shut = new Set(closed || []);
  let changed = false;
  const reopen = document.getElementById('reopen');
  const buttons = [];
  windowBoxes.forEach((w, index) => {
    if (!w) return;
    const hide = shut.has(index);
    if (w.box.hidden !== hide) {
      w.box.hidden = hide;
      changed = true;
    }
    if (hide) {
      const b = document.createElement('button');
      b.type = 'button';
      b.textContent = `Open ${w.title}`;
      b.dataset.window = index;
      b.addEventListener('click', () => send({ type: 'window', window: index }));
      buttons.push(b);
    }
  });
  if (changed || reopen.children.length !== buttons.length) reopen.replaceChildren(...buttons);
  if (changed) applyScale();
}

// ---- Pointer -------------------------------------------------------------------

// A point of the element mapped linearly to the gauge's bitmap pixels
// (through the window's scale: the box is where the canvas shows).
function bitmapPoint(c, event) {
  const r = c.getBoundingClientRect();
  return {
    x: Math.floor((event.clientX - r.left) * Number(c.dataset.bitmapWidth) / r.width),
    y: Math.floor((event.clientY - r.top) * Number(c.dataset.bitmapHeight) / r.height),
  };
}

// Mouse, pen and finger alike: a touch presses, drags and holds as the left
// button does (a second finger is ignored while the first is down).
function attachPointer(c, id) {
  c.addEventListener('pointerdown', (event) => {
    if (event.button !== 0 || pressed) return;
    event.preventDefault();
    c.setPointerCapture(event.pointerId);
    pressed = { id, pointerId: event.pointerId };
    send({ type: 'press', gauge: id, ...bitmapPoint(c, event) });
  });
  // A finger held still is a held button, not a call for the context menu.
  c.addEventListener('contextmenu', (event) => event.preventDefault());
  c.addEventListener('pointermove', (event) => {
    const p = bitmapPoint(c, event);
    if (pressed && pressed.id === id && event.pointerId === pressed.pointerId) {
      send({ type: 'move', gauge: id, ...p });
    }
    hoverPending = { type: 'hover', gauge: id, ...p, clientX: event.clientX, clientY: event.clientY };
    if (!hoverScheduled) {
      hoverScheduled = true;
      requestAnimationFrame(() => {
        hoverScheduled = false;
        if (!hoverPending) return;
        const { clientX, clientY, ...message } = hoverPending;
        tooltip.style.left = `${clientX + 14}px`;
        tooltip.style.top = `${clientY + 18}px`;
        send(message);
      });
    }
  });
  const release = (event) => {
    if (!pressed || pressed.id !== id || pressed.pointerId !== event.pointerId) return;
    if (c.hasPointerCapture(event.pointerId)) c.releasePointerCapture(event.pointerId);
    pressed = null;
    send({ type: 'release' });
  };
  c.addEventListener('pointerup', release);
  c.addEventListener('pointercancel', release);
  c.addEventListener('lostpointercapture', release);
  c.addEventListener('pointerleave', () => {
    if (!pressed) {
      hoverPending = null;
      tooltip.hidden = true;
    }
  });
  c.addEventListener('wheel', (event) => {
    event.preventDefault();
    if (event.deltaY === 0) return;
    send({ type: 'wheel', gauge: id, ...bitmapPoint(c, event), up: event.deltaY < 0 });
  }, { passive: false });
}

function onHover(message) {
  const c = canvases[message.gauge];
  if (!c || !hoverPending || hoverPending.gauge !== message.gauge) return;
  c.style.cursor = message.cursor;
  if (message.tooltip) {
    tooltip.textContent = message.tooltip;
    tooltip.hidden = false;
  } else {
    tooltip.hidden = true;
  }
}

// ---- Controls ----------------------------------------------------------------------

function control(message) { send({ type: 'control', ...message }); }

document.getElementById('pause').addEventListener('click', () => control({ pause: !state.paused }));
document.getElementById('step').addEventListener('click', () => control({ step: true }));
for (const radio of document.querySelectorAll('input[name=speed]')) {
  radio.addEventListener('change', () => control({ speed: Number(radio.value) }));
}
document.getElementById('night').addEventListener('change', (event) => control({ night: event.target.checked }));

function onState(s) {
  const tickMoved = s.tick !== state.tick;
  state = s;
  document.getElementById('tick').textContent = `tick ${s.tick}${s.paused ? ' (paused)' : ''}`;
  document.getElementById('pause').textContent = s.paused ? 'Run' : 'Pause';
  document.getElementById('step').disabled = !s.paused;
  document.getElementById('night').checked = s.night;
  document.body.classList.toggle('night', s.night);
  for (const radio of document.querySelectorAll('input[name=speed]')) {
    radio.checked = Number(radio.value) === s.speed;
  }
  showWindows(s.closed);
  if (tickMoved) scheduleTimelines();
}

function showError(text) {
  window.livePanel.errors.push(text);
  appendLine(document.getElementById('errors'), text, 20);
}

function appendLine(list, text, keep) {
  const li = document.createElement('li');
  li.textContent = text;
  list.prepend(li);
  while (list.children.length > keep) list.lastChild.remove();
  return li;
}

// ---- Token inspector ------------------------------------------------------------------

function takeNames(names) {
  const list = document.getElementById('token-names');
  list.replaceChildren();
  for (const [number, name] of names.tokens) {
    tokenNames.set(number, name);
    tokenNumbers.set(name, number);
    const option = document.createElement('option');
    option.value = name;
    option.label = String(number);
    list.append(option);
  }
  for (const [number, name] of names.keys) keyNames.set(number, name);
}

// A token the panel knows, by its name or its number; null otherwise.
function knownToken(text) {
  const t = text.trim();
  if (/^\d+$/.test(t)) return tokenNames.has(Number(t)) ? Number(t) : null;
  return tokenNumbers.has(t) ? tokenNumbers.get(t) : null;
}
function tokenLabel(number) {
  const name = tokenNames.get(number);
  return name ? `${name} (${number})` : `token ${number}`;
}

const tokenNumber = document.getElementById('token-number');
function inspected() {
  const token = knownToken(tokenNumber.value);
  if (token === null) {
    showError(`the panel knows no token '${tokenNumber.value.trim()}': give a name from the list or its number`);
  }
  return token;
}
document.getElementById('token-form').addEventListener('submit', (event) => {
  event.preventDefault();
  const token = inspected();
  if (token === null) return;
  const text = document.getElementById('token-value').value;
  const kind = document.getElementById('token-kind').value;
  if (text.trim() === '' || !Number.isFinite(Number(text))) {
    showError('the value is a number');
    return;
  }
  send({ type: 'token', token, [kind]: Number(text) });
  watch(token);
});
document.getElementById('token-watch').addEventListener('click', () => {
  const token = inspected();
  if (token !== null) watch(token);
});

function watch(token) {
  if (watched.has(token)) return;
  const row = document.querySelector('#watch tbody').insertRow();
  row.insertCell().textContent = tokenLabel(token);
  const cell = row.insertCell();
  cell.className = 'token-value';
  row.dataset.token = token;
  watched.set(token, cell);
}

function updateWatched(record) {
  const cell = watched.get(record.token);
  if (cell) cell.textContent = record.value === null ? 'NaN' : String(record.value);
}

setInterval(async () => {
  for (const token of watched.keys()) {
    try {
      const response = await fetch(withToken(`/api/token/${token}`));
      if (response.ok) updateWatched(await response.json());
    } catch (e) { /* the server is gone; the connection line says so */ }
  }
}, 250);

// ---- Key events and sounds ---------------------------------------------------------------

// A key event sent tick after tick (a lever set, a switch that repeats)
// stays one line with its count rather than a line a tick.
const keyRuns = new Map();   // event, value, sender -> {li, count, first, last}

function keyLine(r) {
  const name = keyNames.get(r.event);
  const event = name ? `${name} (${r.event})` : String(r.event);
  return `${event} = ${r.value}  ${r.via}  ${r.gauge}`;
}

function onKey(r) {
  const key = `${r.event}|${r.value}|${r.via}|${r.gauge}`;
  const run = keyRuns.get(key);
  if (run && run.li.isConnected && (r.tick === run.last + 1 || r.tick === run.last)) {
    run.count += 1;
    run.last = r.tick;
    run.li.textContent = `${run.first}–${r.tick}  ${keyLine(r)}  ×${run.count}`;
    run.li.dataset.count = run.count;
    return;
  }
  const li = appendLine(document.getElementById('keys'), `${r.tick}  ${keyLine(r)}`, 60);
  li.dataset.event = r.event;
  li.dataset.count = 1;
  keyRuns.set(key, { li, count: 1, first: r.tick, last: r.tick });
  for (const [k, v] of keyRuns) if (v.last < r.tick - 1 || !v.li.isConnected) keyRuns.delete(k);
}

function onTrace(records) {
  for (const r of records) {
    window.livePanel.records.push(r);
    if (window.livePanel.records.length > 2000) window.livePanel.records.shift();
    if (r.type === 'key') {
      keyRecords.push(r);
      onKey(r);
    } else if (r.type === 'sound' || r.type === 'tone') {
      soundRecords.push(r);
      appendLine(document.getElementById('sounds'), r.type === 'sound'
        ? `${r.tick}  ${r.file}${r.found ? '' : ' (not found)'}  ${r.gauge}`
        : `${r.tick}  tone ${r.action}${r.loop ? ' looping' : ''}  ${r.gauge}`, 60);
      playRecord(r);
    }
  }
  while (keyRecords.length > 500) keyRecords.shift();
  while (soundRecords.length > 500) soundRecords.shift();
  scheduleTimelines();
}

// Records shown as if the server had sent them (for tests of the lists).
window.livePanel.showRecords = onTrace;

// The last ten seconds of panel time, newest at the right edge, redrawn with
// every tick (at most once a frame).
const kSpan = 180;
let timelinesScheduled = false;
function scheduleTimelines() {
  if (timelinesScheduled) return;
  timelinesScheduled = true;
  requestAnimationFrame(() => {
    timelinesScheduled = false;
    drawTimeline('keys-timeline', keyRecords, '#7fc4ff');
    drawTimeline('sounds-timeline', soundRecords, '#ffcf6b');
  });
}

function drawTimeline(id, records, colour) {
  const c = document.getElementById(id);
  // Drawn at the size it is shown, so the marks stay sharp and in place.
  const width = Math.max(8, Math.round(c.clientWidth * devicePixelRatio));
  if (c.width !== width) c.width = width;
  const ctx = c.getContext('2d');
  ctx.clearRect(0, 0, c.width, c.height);
  const now = state.tick || 0;
  const mark = 3;
  // Tick now - span at the left edge, tick now as the last mark at the right.
  const xOf = (t) => Math.round(((t - (now - kSpan)) / kSpan) * (c.width - mark));
  ctx.fillStyle = '#33363d';
  for (let t = Math.ceil((now - kSpan) / 18) * 18; t <= now; t += 18) ctx.fillRect(xOf(t), 0, 1, c.height);
  ctx.fillStyle = colour;
  for (const r of records) {
    if (r.tick < now - kSpan) continue;
    ctx.fillRect(xOf(Math.min(r.tick, now)), 8, mark, c.height - 16);
  }
  c.dataset.tick = now;
}

// ---- Sound --------------------------------------------------------------------------------
// Click sounds and the master-warning tone, from the wave files in the
// simulator's sound folder. Muted until the mute switch is turned off (a
// browser plays sound only after the person has done something anyway).

const mute = document.getElementById('mute');
const toneFile = '1000Hz.wav';
let audio = null;
const buffers = new Map();
let tone = null;
let toneWanted = false;

mute.addEventListener('change', () => {
  if (!mute.checked && !audio) audio = new AudioContext();
  if (mute.checked) stopTone();
  else if (toneWanted) startTone();
});

function fileName(path) { return path.split(/[\\/]/).pop(); }

async function buffer(name) {
  if (!buffers.has(name)) {
    buffers.set(name, fetch(withToken(`/sound/${encodeURIComponent(name)}`))
      .then((r) => (r.ok ? r.arrayBuffer() : Promise.reject(new Error(r.statusText))))
      .then((bytes) => audio.decodeAudioData(bytes))
      .catch(() => null));
  }
  return buffers.get(name);
}

async function play(name, loop) {
  if (mute.checked || !audio) return null;
  const b = await buffer(name);
  if (!b) return null;
  const source = audio.createBufferSource();
  source.buffer = b;
  source.loop = loop;
  source.connect(audio.destination);
  source.start();
  return source;
}

function playRecord(r) {
  if (r.type === 'sound' && r.found) play(fileName(r.found), false);
  if (r.type === 'tone' && r.loop) {
    toneWanted = r.action === 'play';
    if (toneWanted) startTone(); else stopTone();
  }
}

async function startTone() {
  if (tone) return;
  tone = 'starting';
  const source = await play(toneFile, true);
  if (tone !== 'starting' || !toneWanted) {
    if (source) source.stop();
    if (tone === 'starting') tone = null;
    return;
  }
  tone = source;
}

function stopTone() {
  if (tone && tone !== 'starting') tone.stop();
  tone = null;
}

connect();
