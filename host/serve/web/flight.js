// The pilot's hands at the live panel: keyboard and gamepad to elevator,
// ailerons and rudder, sent to panelhost as {"type":"fly", ...} whenever they
// change (the recording keeps them as `fly controls` lines). Keys are
// spring-loaded: held, they deflect half way (with Shift fully); let go, the
// control centres. A gamepad's left stick flies elevator and ailerons, its
// third axis (a twist or the right stick) the rudder. Uses send() of app.js.
'use strict';

(() => {
  const KEYS = [
    // key, control, direction, what the key map says
    ['ArrowUp', 'elevator', -1, 'nose down'],
    ['ArrowDown', 'elevator', +1, 'nose up'],
    ['ArrowLeft', 'aileron', -1, 'roll left'],
    ['ArrowRight', 'aileron', +1, 'roll right'],
    ['z', 'rudder', -1, 'rudder left'],
    ['x', 'rudder', +1, 'rudder right'],
  ];
  const DEAD_ZONE = 0.06;
  const held = new Map();  // key -> full deflection (Shift)
  let last = null;

  function keyEntry(event) {
    const key = event.key.length === 1 ? event.key.toLowerCase() : event.key;
    return KEYS.find((k) => k[0] === key);
  }
  function typing(event) {
    const t = event.target;
    return t && (t.tagName === 'INPUT' || t.tagName === 'SELECT' || t.tagName === 'TEXTAREA');
  }
  document.addEventListener('keydown', (event) => {
    if (typing(event) || !keyEntry(event)) return;
    held.set(keyEntry(event)[0], event.shiftKey);
    event.preventDefault();
  });
  document.addEventListener('keyup', (event) => {
    if (!keyEntry(event)) return;
    held.delete(keyEntry(event)[0]);
  });
  window.addEventListener('blur', () => held.clear());

  function fromKeys() {
    const hands = {elevator: 0, aileron: 0, rudder: 0};
    for (const [key, control, direction] of KEYS) {
      if (held.has(key)) hands[control] += direction * (held.get(key) ? 1 : 0.5);
    }
    return hands;
  }
  function axis(value) {
    return Math.abs(value) < DEAD_ZONE ? 0 : Math.max(-1, Math.min(1, value));
  }
  function fromGamepad() {
    const pads = navigator.getGamepads ? navigator.getGamepads() : [];
    for (const pad of pads) {
      if (!pad || pad.axes.length < 2) continue;
      // Stick pulled back reads positive on the y axis: nose up.
      const hands = {
        elevator: axis(pad.axes[1]),
        aileron: axis(pad.axes[0]),
        rudder: pad.axes.length > 2 ? axis(pad.axes[2]) : 0,
      };
      if (hands.elevator || hands.aileron || hands.rudder) return hands;
    }
    return null;
  }
  function round(x) {
    return Math.round(Math.max(-1, Math.min(1, x)) * 100) / 100;
  }
  setInterval(() => {
    const hands = fromGamepad() || fromKeys();
    const message = {
      type: 'fly',
      elevator: round(hands.elevator),
      aileron: round(hands.aileron),
      rudder: round(hands.rudder),
    };
    const text = JSON.stringify(message);
    if (text === last) return;
    // Nothing is sent before the pilot touches a control.
    if (last === null && !message.elevator && !message.aileron && !message.rudder) return;
    last = text;
    send(message);
  }, 1000 / 18);

  // The key map, shown beside the panel.
  const section = document.createElement('section');
  section.id = 'flight';
  const title = document.createElement('h2');
  title.textContent = 'Flight controls';
  section.appendChild(title);
  const table = document.createElement('table');
  for (const [key, , , what] of KEYS) {
    const row = table.insertRow();
    row.insertCell().textContent = key === 'z' || key === 'x' ? key.toUpperCase() : key;
    row.insertCell().textContent = what;
  }
  const note = table.insertRow();
  note.insertCell().textContent = 'Shift';
  note.insertCell().textContent = 'full deflection; a gamepad flies too';
  section.appendChild(table);
  const aside = document.querySelector('aside');
  if (aside) aside.insertBefore(section, aside.firstChild);
})();
