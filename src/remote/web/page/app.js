// The mixer page: a client of the control service over a WebSocket, as tavoctl is over the
// socket. It reads every value of the chosen converter, subscribes to their changes from any
// client, and writes what the faders and buttons change.
'use strict';

const mixMax = 120;    // tenths of a dB: +12 dB
const volumeMax = 0;   // 0 dB
const off = -960;      // -96 dB and below is off
const step = 5;        // 0.5 dB
const meterRate = 30;  // frames a second, the most the service sends
const meterFloor = -60;

const $ = (id) => document.getElementById(id);
const el = (tag, props = {}, ...children) => {
  const e = Object.assign(document.createElement(tag), props);
  for (const c of children) e.append(c);
  return e;
};

// ---------------------------------------------------------------------------------------------
// The connection: JSON-RPC requests with promises, notifications to handlers, reconnects.
const link = {
  ws: null, nextId: 1, pending: new Map(), clientId: 0, retryMs: 500,

  open() {
    const scheme = location.protocol === 'https:' ? 'wss:' : 'ws:';
    const ws = new WebSocket(scheme + '//' + location.host + '/ws' + location.search);
    this.ws = ws;
    ws.onopen = () => { this.retryMs = 500; start(); };
    ws.onmessage = (e) => this.receive(e.data);
    ws.onclose = () => {
      for (const p of this.pending.values()) p.reject(new Error('connection closed'));
      this.pending.clear();
      status('Not connected; trying again…', true);
      setTimeout(() => this.open(), this.retryMs);
      this.retryMs = Math.min(this.retryMs * 2, 8000);
    };
  },

  call(method, params) {
    const id = this.nextId++;
    const message = { jsonrpc: '2.0', id, method };
    if (params !== undefined) message.params = params;
    return new Promise((resolve, reject) => {
      if (!this.ws || this.ws.readyState !== WebSocket.OPEN) return reject(new Error('not connected'));
      this.pending.set(id, { resolve, reject });
      this.ws.send(JSON.stringify(message));
    });
  },

  receive(text) {
    let m;
    try { m = JSON.parse(text); } catch { return; }
    if (m.id !== undefined && m.id !== null && this.pending.has(m.id)) {
      const p = this.pending.get(m.id);
      this.pending.delete(m.id);
      if (m.error) p.reject(Object.assign(new Error(m.error.message), { code: m.error.code }));
      else p.resolve(m.result);
    } else if (m.method === 'changed') {
      changed(m.params);
    } else if (m.method === 'meters') {
      meters(m.params);
    } else if (m.error) {
      status(m.error.message, true);
    }
  },
};

let statusShown = 'Connecting…', statusClear = null;
/** The status line: a lasting state, or trouble said for a few seconds over it. */
function status(text, trouble = false) {
  const s = $('status');
  clearTimeout(statusClear);
  if (!trouble || !link.ws || link.ws.readyState !== WebSocket.OPEN) statusShown = text;
  else statusClear = setTimeout(() => status(statusShown), 5000);
  s.textContent = text;
  s.classList.toggle('trouble', trouble);
}

// ---------------------------------------------------------------------------------------------
// The model: the chosen converter's values by name, and the controls showing each.
const model = {
  converter: null,     // its serial number as the service names it
  values: new Map(),   // name -> { text, number, pan }
  views: new Map(),    // name -> [functions that show the value]
  pairs: [],           // output pair names, in the window's order
  meterNames: { inputs: [], outputs: [] },
  meterViews: [],      // { list, index, bar }
};

const key = (name) => name.toLowerCase();
const value = (name) => model.values.get(key(name));
const has = (name) => model.values.has(key(name));

function watch(name, show) {
  const k = key(name);
  if (!model.views.has(k)) model.views.set(k, []);
  model.views.get(k).push(show);
  const v = model.values.get(k);
  if (v) show(v);
}

function changed(change) {
  if (change.converter !== model.converter) return;
  const k = key(change.name);
  model.values.set(k, change);
  for (const show of model.views.get(k) || []) show(change);
}

/** The two output channels of a pair: "Monitor Out" has "Monitor Out L" and "R", "Record 01+02"
    has "Record 01" and "Record 02". */
function sidesOf(pair) {
  const numbered = /^(.*\s)(\d+)\+(\d+)$/.exec(pair);
  return numbered ? [numbered[1] + numbered[2], numbered[1] + numbered[3]] : [pair + ' L', pair + ' R'];
}

const mixPattern = /^(.+) -> (.+)$/;
function sourcesOf(pair) {
  const found = [];
  for (const v of model.values.values()) {
    const m = mixPattern.exec(v.name);
    if (m && v.pan !== undefined && m[2] === pair) found.push(m[1]);
  }
  return found;
}

// Writes coalesce per value: one set in flight, the newest of the rest after it. The promise is
// kept when the value's writes are done.
const writes = new Map();
function write(name, text) {
  const k = key(name);
  const w = writes.get(k);
  if (w) { w.next = text; return w.done; }
  const entry = { next: null };
  writes.set(k, entry);
  const converter = model.converter;
  entry.done = link.call('set', { converter, name, value: text })
    .catch((e) => {
      status(name + ': ' + e.message, true);
      const v = value(name);
      if (v) changed(Object.assign({}, v, { converter }));
    })
    .finally(() => {
      writes.delete(k);
      if (entry.next !== null) return write(name, entry.next);
    });
  return entry.done;
}

// Switches (mutes, dims) are written one at a time, in the order pressed, so that quick presses
// leave the converter as the last one did.
let switchWrites = Promise.resolve();
function writeSwitch(name, on) {
  switchWrites = switchWrites.then(() => write(name, on ? 'on' : 'off'));
}

// ---------------------------------------------------------------------------------------------
// Levels and fader positions: a fourth-root taper of the amplitude, 0 (off) .. 1 (the maximum).
function levelText(tenths) {
  return tenths <= off ? 'off' : (tenths / 10).toFixed(1) + ' dB';
}
/** The text a set carries: off as the lowest level. */
function setText(tenths) {
  return tenths <= off ? '-96 dB' : (tenths / 10).toFixed(1) + ' dB';
}
function positionOf(tenths, max) {
  if (tenths <= off) return 0;
  return Math.pow(Math.pow(10, (tenths - max) / 200), 0.25);
}
function tenthsAt(position, max) {
  if (position <= 0) return off;
  const t = Math.round((max + 800 * Math.log10(position)) / step) * step;
  return t <= off ? off : Math.min(t, max);
}
function panText(pan) {
  return pan === 0 ? 'C' : Math.abs(pan) + (pan < 0 ? 'L' : 'R');
}

/** A fader (vertical or horizontal) or a pan control: role slider, keys, and a drag that must
    start on it; a tap that does not move changes nothing. */
function makeSlider({ kind, label, min, max, get, toPosition, fromPosition, text, set, keyStep }) {
  const node = el('div', { className: kind, tabIndex: 0 });
  const cap = el('div', { className: 'cap' });
  node.append(cap);
  node.setAttribute('role', 'slider');
  node.setAttribute('aria-label', label);
  node.setAttribute('aria-valuemin', String(min));
  node.setAttribute('aria-valuemax', String(max));
  const vertical = kind === 'vfader';
  if (vertical) node.setAttribute('aria-orientation', 'vertical');
  let current = min, drag = null;

  const place = (position) => {
    const p = Math.max(0, Math.min(1, position)) * 100;
    if (vertical) cap.style.top = (100 - p) + '%';
    else cap.style.left = p + '%';
  };
  const show = (v) => {
    current = v;
    node.setAttribute('aria-valuenow', String(v));
    node.setAttribute('aria-valuetext', text(v));
    place(toPosition(v));
  };
  const change = (v) => {
    v = Math.max(min, Math.min(max, v));
    if (v === current) return;
    show(v);
    set(v);
  };

  node.addEventListener('pointerdown', (e) => {
    if (drag || (e.pointerType === 'mouse' && e.button !== 0)) return;
    e.preventDefault();
    node.setPointerCapture(e.pointerId);
    node.classList.add('dragging');
    node.focus({ preventScroll: true });
    drag = { id: e.pointerId, from: vertical ? e.clientY : e.clientX, at: toPosition(current), length: vertical ? node.clientHeight : node.clientWidth };
  });
  node.addEventListener('pointermove', (e) => {
    if (!drag || e.pointerId !== drag.id) return;
    const moved = ((vertical ? drag.from - e.clientY : e.clientX - drag.from)) / Math.max(1, drag.length);
    change(fromPosition(drag.at + moved));
  });
  const end = (e) => {
    if (!drag || e.pointerId !== drag.id) return;
    drag = null;
    node.classList.remove('dragging');
    const v = get();
    if (v !== undefined) show(v); // what the converter holds now
  };
  node.addEventListener('pointerup', end);
  node.addEventListener('pointercancel', end);
  node.addEventListener('keydown', (e) => {
    const big = keyStep * 12;
    const by = { ArrowUp: keyStep, ArrowRight: keyStep, ArrowDown: -keyStep, ArrowLeft: -keyStep, PageUp: big, PageDown: -big }[e.key];
    if (by !== undefined) change(current + by);
    else if (e.key === 'Home') change(min);
    else if (e.key === 'End') change(max);
    else return;
    e.preventDefault();
  });
  return { node, show: (v) => { if (!drag) show(v); } };
}

function levelFader(kind, label, max, get, set) {
  return makeSlider({
    kind, label, min: off, max, get, set, keyStep: step, text: levelText,
    toPosition: (v) => positionOf(v, max), fromPosition: (p) => tenthsAt(p, max),
  });
}

/** A button that shows and sets a switch made of one or more values (both sides of a pair). */
function switchButton(button, names, label) {
  const present = names.filter(has);
  button.setAttribute('aria-label', label);
  button.disabled = present.length === 0;
  const show = () => {
    const on = present.filter((n) => value(n) && value(n).number === 1).length;
    button.setAttribute('aria-pressed', on === 0 ? 'false' : on === present.length ? 'true' : 'mixed');
  };
  button.onclick = () => {
    const turnOn = button.getAttribute('aria-pressed') !== 'true';
    for (const n of present) {
      const v = value(n);
      if (v) { v.number = turnOn ? 1 : 0; writeSwitch(n, turnOn); }
    }
    show();
  };
  for (const n of present) watch(n, show);
  return button;
}

/** A volume fader for one or more output channels moving together. */
function volumeFader(kind, names, label) {
  const present = names.filter((n) => has(n + ' volume'));
  const fader = levelFader(kind, label, volumeMax,
    () => value(present[0] + ' volume')?.number,
    (v) => { for (const n of present) write(n + ' volume', setText(v)); });
  if (present.length) watch(present[0] + ' volume', (v) => fader.show(v.number));
  else fader.node.setAttribute('aria-disabled', 'true');
  return fader.node;
}

function meter(list, name, label) {
  const bar = el('div', { className: 'bar' });
  const node = el('div', { className: 'meter' }, bar);
  node.setAttribute('role', 'meter');
  node.setAttribute('aria-label', label);
  node.setAttribute('aria-valuemin', String(meterFloor));
  node.setAttribute('aria-valuemax', '0');
  model.meterViews.push({ list, name, node, bar });
  return node;
}

function meters(frame) {
  if (frame.converter !== model.converter) return;
  for (const m of model.meterViews) {
    const names = model.meterNames[m.list];
    const i = names.indexOf(m.name);
    const level = i >= 0 ? frame[m.list][i] : null;
    const db = level === null || level === undefined ? meterFloor : Math.max(meterFloor, Math.min(0, level));
    m.bar.style.height = ((db - meterFloor) / -meterFloor * 100) + '%';
    m.bar.classList.toggle('hot', db > -1);
    m.node.setAttribute('aria-valuenow', String(Math.round(db)));
  }
}

// ---------------------------------------------------------------------------------------------
// The page's sections.
function sourceStrip(source, pair) {
  const mixName = source + ' -> ' + pair;
  const sides = sidesOf(pair);
  const current = () => value(mixName) || { number: off, pan: 0 };
  const send = (tenths, pan) => write(mixName, setText(tenths) + ', ' + panText(pan));
  const gain = levelFader('vfader', source + ' into ' + pair + ' level', mixMax,
    () => value(mixName)?.number, (v) => { const c = current(); c.number = v; send(v, c.pan); });
  const pan = makeSlider({
    kind: 'pan', label: source + ' into ' + pair + ' pan', min: -128, max: 128, keyStep: 8,
    get: () => value(mixName)?.pan, text: panText,
    toPosition: (p) => (p + 128) / 256, fromPosition: (x) => Math.round(x * 256 - 128),
    set: (p) => { const c = current(); c.pan = p; send(c.number, p); },
  });
  const readout = el('div', { className: 'readout' });
  watch(mixName, (v) => { gain.show(v.number); pan.show(v.pan); readout.textContent = v.text; });
  const mute = switchButton(el('button', { type: 'button', className: 'toggle mute', textContent: 'Mute' }),
    sides.map((s) => source + ' -> ' + s + ' mute'), 'Mute ' + source + ' in ' + pair);
  return el('div', { className: 'strip' },
    el('h3', { textContent: source }),
    el('div', { className: 'body' }, meter('inputs', source, source + ' input level'), gain.node),
    readout, pan.node, mute);
}

function outputStrip(side) {
  const readout = el('div', { className: 'readout' });
  if (has(side + ' volume')) watch(side + ' volume', (v) => { readout.textContent = v.text; });
  return el('div', { className: 'strip' },
    el('h3', { textContent: side }),
    el('div', { className: 'body' }, meter('outputs', side, side + ' output level'), volumeFader('vfader', [side], side + ' volume')),
    readout,
    switchButton(el('button', { type: 'button', className: 'toggle dim', textContent: 'Dim' }), [side + ' dim'], 'Dim ' + side),
    switchButton(el('button', { type: 'button', className: 'toggle mute', textContent: 'Mute' }), [side + ' mute'], 'Mute ' + side));
}

function showMonitor() {
  const sides = sidesOf('Monitor Out');
  const holder = $('monitor-volume');
  holder.replaceWith(Object.assign(volumeFader('hfader', sides, 'Monitor Out volume'), { id: 'monitor-volume' }));
  switchButton($('monitor-dim'), sides.map((s) => s + ' dim'), 'Dim Monitor Out');
  switchButton($('monitor-mute'), sides.map((s) => s + ' mute'), 'Mute Monitor Out');
}

function showPair() {
  const pair = $('pair').value;
  const sources = $('sources'), outputs = $('outputs');
  model.views.clear();
  model.meterViews = [];
  showMonitor();
  sources.replaceChildren(...sourcesOf(pair).map((s) => sourceStrip(s, pair)));
  sources.setAttribute('aria-label', 'Sources into ' + pair);
  outputs.replaceChildren(...sidesOf(pair).map(outputStrip));
  outputs.setAttribute('aria-label', pair);
  try { sessionStorage.setItem('pair', pair); } catch { /* private mode */ }
}

// ---------------------------------------------------------------------------------------------
// Start: the converters, then the chosen one's values and meters.
async function start() {
  try {
    status('Connected');
    const version = await link.call('version');
    link.clientId = version.client;
    const list = await link.call('list');
    const chooser = $('converter');
    const previous = model.converter;
    chooser.replaceChildren(...list.map((c) => el('option', { value: c.converter, textContent: c.name + ' (' + c.converter + ')' })));
    if (list.length === 0) {
      status('No converter is connected', true);
      return;
    }
    chooser.value = list.some((c) => c.converter === previous) ? previous : list[0].converter;
    await choose(chooser.value);
  } catch (e) {
    status(e.message, true);
  }
}

async function choose(converter) {
  if (model.converter && model.converter !== converter)
    link.call('unsubscribe', { converter: model.converter }).catch(() => {});
  model.converter = converter;
  await link.call('subscribe', { converter });
  const all = await link.call('get', { converter });
  model.values.clear();
  for (const v of all.values) model.values.set(key(v.name), v);
  const pairs = [];
  for (const v of all.values) {
    const m = mixPattern.exec(v.name);
    if (m && v.pan !== undefined && !pairs.includes(m[2])) pairs.push(m[2]);
  }
  model.pairs = pairs;
  const chooser = $('pair');
  let wanted = chooser.value;
  try { wanted = wanted || sessionStorage.getItem('pair'); } catch { /* private mode */ }
  chooser.replaceChildren(...pairs.map((p) => el('option', { value: p, textContent: p })));
  chooser.value = pairs.includes(wanted) ? wanted : (pairs.includes('Monitor Out') ? 'Monitor Out' : pairs[0] || '');
  const names = await link.call('meters', { converter, rate: meterRate });
  model.meterNames = { inputs: names.inputs, outputs: names.outputs };
  showPair();
  status(all.name + ' connected');
}

document.addEventListener('DOMContentLoaded', () => {
  $('converter').addEventListener('change', (e) => choose(e.target.value).catch((x) => status(x.message, true)));
  $('pair').addEventListener('change', showPair);
  link.open();
});
