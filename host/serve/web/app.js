// The live panel's page: draws the gauges the server sends, passes the
// pointer on at bitmap coordinates, and shows tokens, key events and sounds.
'use strict';

const panelDiv = document.getElementById('panel');
const tooltip = document.getElementById('tooltip');
const canvases = [];          // by gauge id
const drawn = [];             // the last picture number drawn, by gauge id
let pictureCount = 0;         // pictures received, in order
let ws = null;
let state = {};
let pressed = null;           // {id} while the left button is down on a gauge
let hoverPending = null;      // the latest pointer position to report, or null
let hoverScheduled = false;
const keyRecords = [];
const soundRecords = [];
const watched = new Map();    // token number -> table cell

// What tests and benchmarks look at.
window.livePanel = { pictures: 0, lastPicture: {}, errors: [], records: [] };

// ---- Connection --------------------------------------------------------------

function connect() {
  ws = new WebSocket(`ws://${location.host}/ws`);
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
}

function onText(message) {
  switch (message.type) {
    case 'hello': layOut(message.layout); onState(message.state); break;
    case 'state': onState(message); break;
    case 'trace': onTrace(message.records); break;
    case 'hover': onHover(message); break;
    case 'error': showError(message.message); break;
    case 'token': updateWatched(message); break;
    default: break;
  }
}

// ---- Layout and pictures ------------------------------------------------------

function layOut(layout) {
  panelDiv.replaceChildren();
  canvases.length = 0;
  drawn.length = 0;
  panelDiv.style.width = `${layout.width}px`;
  panelDiv.style.height = `${layout.height}px`;
  for (const w of layout.windows) {
    const frame = document.createElement('div');
    frame.className = 'window';
    Object.assign(frame.style, { left: `${w.x}px`, top: `${w.y}px`, width: `${w.width}px`,
                                 height: `${w.height}px` });
    const title = document.createElement('div');
    title.className = 'title';
    title.textContent = w.title;
    frame.append(title);
    panelDiv.append(frame);
  }
  for (const g of layout.gauges) {
    const c = document.createElement('canvas');
    c.className = 'gauge';
    c.width = Math.max(1, g.width);
    c.height = Math.max(1, g.height);
    Object.assign(c.style, { left: `${g.x}px`, top: `${g.y}px`, width: `${g.width}px`,
                             height: `${g.height}px` });
    c.dataset.gauge = g.name;
    c.dataset.module = g.module;
    c.dataset.id = g.id;
    c.dataset.bitmapWidth = g.bitmap_width;
    c.dataset.bitmapHeight = g.bitmap_height;
    attachPointer(c, g.id);
    canvases[g.id] = c;
    drawn[g.id] = 0;
    panelDiv.append(c);
  }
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

// ---- Pointer -------------------------------------------------------------------

// A point of the element mapped linearly to the gauge's bitmap pixels.
function bitmapPoint(c, event) {
  const r = c.getBoundingClientRect();
  return {
    x: Math.floor((event.clientX - r.left) * Number(c.dataset.bitmapWidth) / r.width),
    y: Math.floor((event.clientY - r.top) * Number(c.dataset.bitmapHeight) / r.height),
  };
}

function attachPointer(c, id) {
  c.addEventListener('pointerdown', (event) => {
    if (event.button !== 0) return;
    event.preventDefault();
    c.setPointerCapture(event.pointerId);
    pressed = { id };
    send({ type: 'press', gauge: id, ...bitmapPoint(c, event) });
  });
  c.addEventListener('pointermove', (event) => {
    const p = bitmapPoint(c, event);
    if (pressed && pressed.id === id) send({ type: 'move', gauge: id, ...p });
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
    if (!pressed || pressed.id !== id) return;
    if (c.hasPointerCapture(event.pointerId)) c.releasePointerCapture(event.pointerId);
    pressed = null;
    send({ type: 'release' });
  };
  c.addEventListener('pointerup', release);
  c.addEventListener('pointercancel', release);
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
  state = s;
  document.getElementById('tick').textContent = `tick ${s.tick}${s.paused ? ' (paused)' : ''}`;
  document.getElementById('pause').textContent = s.paused ? 'Run' : 'Pause';
  document.getElementById('step').disabled = !s.paused;
  document.getElementById('night').checked = s.night;
  for (const radio of document.querySelectorAll('input[name=speed]')) {
    radio.checked = Number(radio.value) === s.speed;
  }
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
}

// ---- Token inspector ------------------------------------------------------------------

const tokenNumber = document.getElementById('token-number');
document.getElementById('token-form').addEventListener('submit', (event) => {
  event.preventDefault();
  const token = Number(tokenNumber.value);
  const text = document.getElementById('token-value').value;
  const kind = document.getElementById('token-kind').value;
  if (!Number.isInteger(token) || token < 0 || text.trim() === '') {
    showError('a token is a whole number and the value a number');
    return;
  }
  send({ type: 'token', token, [kind]: Number(text) });
  watch(token);
});
document.getElementById('token-watch').addEventListener('click', () => {
  const token = Number(tokenNumber.value);
  if (Number.isInteger(token) && token >= 0) watch(token);
});

function watch(token) {
  if (watched.has(token)) return;
  const row = document.querySelector('#watch tbody').insertRow();
  row.insertCell().textContent = `token ${token}`;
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
      const response = await fetch(`/api/token/${token}`);
      if (response.ok) updateWatched(await response.json());
    } catch (e) { /* the server is gone; the connection line says so */ }
  }
}, 250);

// ---- Key events and sounds ---------------------------------------------------------------

function onTrace(records) {
  for (const r of records) {
    window.livePanel.records.push(r);
    if (window.livePanel.records.length > 2000) window.livePanel.records.shift();
    if (r.type === 'key') {
      keyRecords.push(r);
      appendLine(document.getElementById('keys'),
                 `${r.tick}  ${r.event} = ${r.value}  ${r.via}  ${r.gauge}`, 60);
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
  drawTimeline('keys-timeline', keyRecords, '#7fc4ff');
  drawTimeline('sounds-timeline', soundRecords, '#ffcf6b');
}

// The last ten seconds of panel time, newest at the right.
function drawTimeline(id, records, colour) {
  const c = document.getElementById(id);
  const ctx = c.getContext('2d');
  ctx.clearRect(0, 0, c.width, c.height);
  const now = state.tick || 0;
  const span = 180;
  ctx.fillStyle = '#33363d';
  for (let t = Math.ceil((now - span) / 18) * 18; t <= now; t += 18) {
    ctx.fillRect(((t - now + span) / span) * c.width, 0, 1, c.height);
  }
  ctx.fillStyle = colour;
  for (const r of records) {
    if (r.tick < now - span) continue;
    ctx.fillRect(((r.tick - now + span) / span) * c.width - 1, 8, 3, c.height - 16);
  }
}

setInterval(() => {
  drawTimeline('keys-timeline', keyRecords, '#7fc4ff');
  drawTimeline('sounds-timeline', soundRecords, '#ffcf6b');
}, 500);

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
    buffers.set(name, fetch(`/sound/${encodeURIComponent(name)}`)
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
