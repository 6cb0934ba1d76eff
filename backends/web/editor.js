// The level editor: the level is drawn by the game's own drawing code (the level tools module);
// this page adds only the editing marks (starts, the selection) on a layer above it. Every
// change is checked, and solved in a worker, cancelling the run before; a new level from a seed is
// made in the same worker, and cancelled the same way.
/* global loadLevelTools */
'use strict';

const kSize = 640;
const kStartReach = 10, kEndReach = 14, kHandle = 10;

const $ = (id) => document.getElementById(id);
const overlay = $('overlay');
const picture = $('level').getContext('2d');
const marks = overlay.getContext('2d');

// The level as the level tools give it: {header, starts, ends, obstacles, trailing}; the counts,
// inert counts and trailing bytes of an opened file are kept.
let level = emptyLevel();
let selected = null;  // {kind: 'starts' | 'ends' | 'obstacles', index}
let tool = 'select';
const history = { states: [], at: -1 };
let tools = null;
let solution = null;  // the commits drawn, for the level as it is

function emptyLevel() {
  return { header: [0, 0, 0, 0, 0, 0], starts: [], ends: [], obstacles: [], trailing: [] };
}

// The bytes are the game's own encoding of the records, made by the level tools.
function levelBytes(l = level) {
  return tools.bytes(l);
}

// --- history ---

function remember() {
  history.states.length = history.at + 1;
  history.states.push(JSON.stringify(level));
  history.at = history.states.length - 1;
}

function restore(at) {
  history.at = at;
  level = JSON.parse(history.states[at]);
  selected = null;
  changed(false);
}

// --- the picture and the checks ---

function draw() {
  const bytes = levelBytes();
  const rgba = tools.draw(bytes, solution || []) || tools.draw(bytes);
  if (rgba) picture.putImageData(new ImageData(rgba, kSize, kSize), 0, 0);
  drawMarks();
}

function drawMarks() {
  marks.clearRect(0, 0, kSize, kSize);
  marks.lineWidth = 2;
  // 12 CSS pixels however small the picture is shown (a phone shows it at about half its size).
  const shown = overlay.getBoundingClientRect().width || kSize;
  marks.font = `${Math.round(12 * Math.max(1, kSize / shown))}px system-ui, sans-serif`;
  level.starts.forEach(([x, y, fx, fy], i) => {
    const on = selected?.kind === 'starts' && selected.index === i;
    marks.strokeStyle = on ? '#0a6' : '#06c';
    marks.beginPath();
    marks.arc(x, y, 7, 0, 2 * Math.PI);
    marks.stroke();
    marks.fillStyle = marks.strokeStyle;
    marks.fillText(`${i + 1}: ${fx}, ${fy}`, x + 10, y - 8);
  });
  if (!selected) return;
  marks.strokeStyle = '#0a6';
  marks.setLineDash([4, 3]);
  if (selected.kind === 'ends') {
    const [x, y] = level.ends[selected.index];
    marks.strokeRect(x - kEndReach, y - kEndReach, 2 * kEndReach, 2 * kEndReach);
  } else if (selected.kind === 'obstacles') {
    const [x, y, w, h] = level.obstacles[selected.index];
    marks.strokeRect(x, y, w, h);
    marks.setLineDash([]);
    marks.fillStyle = '#0a6';
    marks.fillRect(x + w - kHandle / 2, y + h - kHandle / 2, kHandle, kHandle);
  }
  marks.setLineDash([]);
}

function showProblems(problems, warnings) {
  const list = $('problems');
  list.replaceChildren();
  for (const [kind, texts] of [['problem', problems], ['warning', warnings]]) {
    for (const text of texts) {
      const item = document.createElement('li');
      item.className = kind;
      item.textContent = text;
      list.append(item);
    }
  }
}

// --- the solver ---

// A spare worker loads its module while the other solves, so a change that cancels a run does
// not wait for a module to start.
const solver = { worker: null, spare: null, busy: false, id: 0, asked: 0, result: {} };

function nextWorker() {
  const worker = solver.spare || new Worker('level_worker.js');
  solver.spare = new Worker('level_worker.js');
  worker.onmessage = solved;
  return worker;
}

// The worker for a new run: one still busy is ended, and its answers with it.
function freshWorker() {
  if (solver.busy) {
    solver.worker.terminate();
    solver.worker = null;
  }
  if (!solver.worker) solver.worker = nextWorker();
  solver.busy = true;
  solver.id += 1;
  if (document.body.dataset.generator === 'running') document.body.dataset.generator = 'cancelled';
}

function solve() {
  freshWorker();
  solver.asked = performance.now();
  solver.result = {};
  document.body.dataset.solver = 'running';
  $('par').textContent = 'Solving…';
  $('solver').textContent = '';
  solver.worker.postMessage({ id: solver.id, bytes: levelBytes() });
}

function bounds(r) {
  return r.bounds ? ` (${r.bounds})` : '';
}

function sentence(text) {
  return text.charAt(0).toUpperCase() + text.slice(1);
}

// Why the level has no solution, as the par line and the line after it: the lines that can reach
// no end where that is the cause; else what the search covered, and its bounds where it stopped
// at one, as the solver says them.
function noSolution(r) {
  const unreached = r.unreached || [];
  if (unreached.length > 0 && unreached[0].line === 0) return ['No solution: the level has no end', ''];
  if (unreached.length > 0) {
    const names = unreached.map((u) => u.line);
    const which = names.length === 1 ? `line ${names[0]}`
                : `lines ${names.slice(0, -1).join(', ')} and ${names[names.length - 1]}`;
    return [`No solution: ${which} cannot reach any end`,
            unreached.map((u) => `Line ${u.line}: ${u.why}.`).join(' ')];
  }
  if (r.exhausted) return ['No solution', `${sentence(r.why.replace(/^no solution: /, ''))}.`];
  if (r.bounds) return ['No solution found within the bounds', `${r.why}${bounds(r)}`];
  return ['No solution', r.why];
}

function solved({ data }) {
  if (data.id !== solver.id) return;
  if (data.generated) {
    generated(data.generated);
    return;
  }
  Object.assign(solver.result, data);
  const { exact, fair, difficulty } = solver.result;
  if (!exact.found) {
    [$('par').textContent, $('solver').textContent] = noSolution(exact);
  } else {
    const fairText = !fair ? 'fair par …' : fair.found ? `fair par ${fair.par}` : 'no fair solution';
    const rated = !difficulty ? '…' : difficulty.found ? difficulty.figure : 'unknown';
    $('par').textContent = `Par ${exact.par}, ${fairText}, difficulty ${rated}`;
    $('solver').textContent = fair && !fair.found ? (fair.exhausted ? fair.why : `${fair.why}${bounds(fair)}`)
                            : difficulty && !difficulty.found ? difficulty.why : '';
    // The solution drawn is the fair one where there is one, as the shipped levels show it.
    solution = (fair?.found ? fair : exact).commits;
    draw();
  }
  // The change's time runs to the par and fair par on screen; the difficulty follows.
  if (fair && !difficulty) {
    document.body.dataset.solveMs = String(Math.round(performance.now() - solver.asked));
  }
  if (fair && (difficulty || !exact.found)) {
    solver.busy = false;
    document.body.dataset.solver = 'done';
    document.body.dataset.difficultyMs = String(Math.round(performance.now() - solver.asked));
  }
}

// --- levels from a seed ---

const generating = { seed: '' };

function generate() {
  const seed = $('seed').value.trim();
  // "par 3-5", or "difficulty 80-120" in tenths of the figure.
  const [kind, band] = $('aim').value.split(' ');
  const [lo, hi] = band.split('-').map(Number);
  const ask = kind === 'par' ? { minPar: lo, maxPar: hi } : { difficulty: [lo, hi] };
  freshWorker();
  generating.seed = seed;
  document.body.dataset.generator = 'running';
  $('status').textContent = `Making a level from seed ${seed}…`;
  solver.worker.postMessage({
    id: solver.id, generate: { seed, lines: Number($('lines').value), ...ask } });
}

// The level made opens as any level does, so it is solved, shown and shared the same way; the
// seed field moves on to the next seed.
function generated(made) {
  solver.busy = false;
  if (!made.ok) {
    document.body.dataset.generator = 'failed';
    // The level in hand stays, and its solve, which the run ended, starts again.
    changed(false);
    $('status').textContent = `No level: ${made.why}.`;
    return;
  }
  const seed = generating.seed;
  open(made.bytes, `seed-${seed}`);
  $('status').textContent = `Made from seed ${seed}: par ${made.par}, fair par ${made.fairPar}, ` +
                           `difficulty ${made.difficulty}.`;
  if (/^\d+$/.test(seed)) {
    $('seed').value = String((BigInt(seed) + 1n) % (1n << 64n));
    $('status').textContent += ` The seed box holds the next seed, ${$('seed').value}.`;
  }
  document.body.dataset.generator = 'done';
}

// --- after every change ---

function changed(record = true) {
  if (record) remember();
  solution = null;
  const bytes = levelBytes();
  const checked = tools.check(bytes);
  showProblems(checked.ok ? [] : [checked.problem], checked.ok ? checked.warnings : []);
  draw();
  updateControls();
  // A level without a line has nothing to play or solve: its par would say 0.
  const playable = checked.ok && level.starts.length > 0;
  const code = tools.code(bytes);
  if (playable) $('play').href = './#level=' + code;
  else $('play').removeAttribute('href');
  $('play').setAttribute('aria-disabled', String(!playable));
  $('share-button').disabled = !playable;
  if (!playable) $('share').hidden = true;
  // The link is made from the address the editor was opened from, a LAN address as well.
  $('share').value = new URL('./#level=' + code, location.href).href;
  if (playable) {
    solve();
  } else {
    // An idle worker is ended too: the next solve takes the spare.
    solver.worker?.terminate();
    solver.worker = null;
    solver.busy = false;
    $('par').textContent = checked.ok ? 'No level yet: place a start and an end.'
                                      : 'No par: the level has a problem.';
    $('solver').textContent = '';
  }
}

function updateControls() {
  $('undo').disabled = history.at <= 0;
  $('redo').disabled = history.at >= history.states.length - 1;
  $('delete').disabled = !selected;
  const start = selected?.kind === 'starts' ? level.starts[selected.index] : null;
  $('factors').hidden = !start;
  if (start) {
    $('fx').value = start[2];
    $('fy').value = start[3];
  }
  const s = selected && level[selected.kind][selected.index];
  $('selection').textContent = !s ? '' :
    selected.kind === 'starts' ? `Start ${selected.index + 1} at (${s[0]}, ${s[1]})` :
    selected.kind === 'ends' ? `End ${selected.index + 1} at (${s[0]}, ${s[1]})` :
    `Wall ${selected.index + 1} at (${s[0]}, ${s[1]}), ${s[2]} × ${s[3]}`;
  for (const b of document.querySelectorAll('[data-tool]')) {
    b.setAttribute('aria-pressed', String(b.dataset.tool === tool));
  }
}

// --- editing with the mouse and touch ---

function snap(v) {
  const step = Number($('snap').value);
  return step ? Math.round(v / step) * step : Math.round(v);
}

function gamePoint(event) {
  const box = overlay.getBoundingClientRect();
  return [(event.clientX - box.left) * kSize / box.width,
          (event.clientY - box.top) * kSize / box.height];
}

function hit([px, py]) {
  const near = (x, y, r) => Math.abs(px - x) <= r && Math.abs(py - y) <= r;
  if (selected?.kind === 'obstacles') {
    const [x, y, w, h] = level.obstacles[selected.index];
    if (near(x + w, y + h, kHandle)) return { ...selected, resize: true };
  }
  for (let i = level.starts.length - 1; i >= 0; --i) {
    if (near(level.starts[i][0], level.starts[i][1], kStartReach)) return { kind: 'starts', index: i };
  }
  for (let i = level.ends.length - 1; i >= 0; --i) {
    if (near(level.ends[i][0], level.ends[i][1], kEndReach)) return { kind: 'ends', index: i };
  }
  for (let i = level.obstacles.length - 1; i >= 0; --i) {
    const [x, y, w, h] = level.obstacles[i];
    const [x0, x1] = [Math.min(x, x + w), Math.max(x, x + w)];
    const [y0, y1] = [Math.min(y, y + h), Math.max(y, y + h)];
    if (px >= x0 && px <= x1 && py >= y0 && py <= y1) return { kind: 'obstacles', index: i };
  }
  return null;
}

let drag = null;

overlay.addEventListener('pointerdown', (event) => {
  if (!tools || event.button !== 0) return;
  overlay.setPointerCapture(event.pointerId);
  const p = gamePoint(event);
  const [x, y] = [snap(p[0]), snap(p[1])];
  if (tool === 'start') {
    level.starts.push([x, y, 1, 1]);
    selected = { kind: 'starts', index: level.starts.length - 1 };
  } else if (tool === 'end') {
    level.ends.push([x, y]);
    selected = { kind: 'ends', index: level.ends.length - 1 };
  } else if (tool === 'wall') {
    level.obstacles.push([x, y, 0, 0]);
    selected = { kind: 'obstacles', index: level.obstacles.length - 1 };
    drag = { resize: true, from: [x, y], record: level.obstacles[selected.index].slice(),
             made: true };
    drawMarks();
    return;
  } else {
    const found = hit(p);
    selected = found && { kind: found.kind, index: found.index };
    if (found) {
      drag = { resize: !!found.resize, from: p, record: level[found.kind][found.index].slice(),
               moved: false };
    }
    updateControls();
    drawMarks();
    return;
  }
  drag = { from: p, record: level[selected.kind][selected.index].slice(), moved: true };
  changedLive();
});

overlay.addEventListener('pointermove', (event) => {
  if (!drag || !selected) return;
  const p = gamePoint(event);
  const r = level[selected.kind][selected.index];
  if (drag.resize) {
    if (drag.made) {
      r[2] = snap(p[0]) - r[0];
      r[3] = snap(p[1]) - r[1];
    } else {
      r[2] = snap(drag.record[0] + drag.record[2] + p[0] - drag.from[0]) - r[0];
      r[3] = snap(drag.record[1] + drag.record[3] + p[1] - drag.from[1]) - r[1];
    }
  } else {
    r[0] = snap(drag.record[0] + p[0] - drag.from[0]);
    r[1] = snap(drag.record[1] + p[1] - drag.from[1]);
  }
  drag.moved = drag.moved || r.some((v, i) => v !== drag.record[i]);
  changedLive();
});

function endDrag() {
  if (!drag) return;
  const d = drag;
  drag = null;
  if (d.made) {
    // A wall is drawn from corner to corner; one without area is no wall.
    const r = level.obstacles[selected.index];
    if (r[2] < 0) [r[0], r[2]] = [r[0] + r[2], -r[2]];
    if (r[3] < 0) [r[1], r[3]] = [r[1] + r[3], -r[3]];
    if (!r[2] || !r[3]) {
      level.obstacles.splice(selected.index, 1);
      selected = null;
      drawMarks();
      updateControls();
      return;
    }
  }
  if (d.moved || d.made) changed();
}
overlay.addEventListener('pointerup', endDrag);
overlay.addEventListener('pointercancel', endDrag);

// While a drag goes on the picture follows it; checks and the solver wait for its end.
function changedLive() {
  solution = null;
  draw();
  updateControls();
}

function remove() {
  if (!selected) return;
  level[selected.kind].splice(selected.index, 1);
  selected = null;
  changed();
}

function setFactor(axis, input) {
  const start = selected?.kind === 'starts' && level.starts[selected.index];
  const v = Number(input.value);
  if (!start || !Number.isInteger(v) || v < -2147483648 || v > 2147483647) {
    $('status').textContent = 'A factor is a whole number.';
    return;
  }
  if (start[axis] === v) return;
  start[axis] = v;
  changed();
}

// --- files and links ---

function open(bytes, name) {
  const checked = tools.check(bytes);
  if (!checked.ok) {
    $('status').textContent = `${name} is not a level: ${checked.problem}`;
    return false;
  }
  level = checked.level;
  selected = null;
  // A whole new level is looked at first: a tool left pressed would add to it at the next click.
  tool = 'select';
  setName(name);
  $('status').textContent = `Opened ${name}.`;
  changed();
  return true;
}

async function openFile(file) {
  const data = new Uint8Array(await file.arrayBuffer());
  if (/\.txt$/i.test(file.name)) {
    const compiled = tools.compile(new TextDecoder().decode(data), file.name);
    if (!compiled.ok) {
      $('status').textContent = compiled.problem;
      return;
    }
    open(compiled.bytes, file.name);
  } else {
    open(data, file.name);
  }
}

// The name downloads take: the file's name without its ending, or the word typed, made safe for a
// file name on any system.
function setName(name) {
  $('name').value = name.replace(/\.(lvl|txt)$/i, '');
}

function fileName(ending) {
  const name = $('name').value.trim().replace(/[\u0000-\u001f\u007f/\\:*?"<>|]+/g, '-')
                                      .replace(/^\.+/, '');
  return (name || 'level') + ending;
}

function download(data, name, type) {
  const a = document.createElement('a');
  a.href = URL.createObjectURL(new Blob([data], { type }));
  a.download = name;
  document.body.append(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(a.href), 1000);
}

function openLink() {
  const match = /^#level=(.*)$/.exec(location.hash);
  if (!match) return false;
  const decoded = tools.decode(match[1]);
  if (!decoded.ok) {
    $('status').textContent = `The link holds no level: ${decoded.problem}`;
    return false;
  }
  const opened = open(decoded.bytes, 'the link');
  if (opened) setName('shared-level');
  return opened;
}

// --- wiring ---

for (const b of document.querySelectorAll('[data-tool]')) {
  b.addEventListener('click', () => {
    tool = b.dataset.tool;
    updateControls();
  });
}
$('delete').addEventListener('click', remove);
// The labels keep their size as the picture is shown larger or smaller.
addEventListener('resize', () => tools && drawMarks());
$('generate').addEventListener('click', () => tools && generate());
$('seed').value = String(Math.floor(Math.random() * 2 ** 32));
$('undo').addEventListener('click', () => history.at > 0 && restore(history.at - 1));
$('redo').addEventListener('click',
                           () => history.at < history.states.length - 1 && restore(history.at + 1));
$('clear').addEventListener('click', () => {
  level = emptyLevel();
  selected = null;
  setName('level');
  changed();
});
$('snap').addEventListener('change', () => updateControls());
$('fx').addEventListener('change', () => setFactor(2, $('fx')));
$('fy').addEventListener('change', () => setFactor(3, $('fy')));
$('share-button').addEventListener('click', async () => {
  $('share').hidden = false;
  $('share').select();
  try {
    await navigator.clipboard.writeText($('share').value);
    $('status').textContent = 'The link is copied.';
  } catch {
    $('status').textContent = 'Copy the link above.';
  }
});
$('download-lvl').addEventListener('click',
                                   () => download(levelBytes(), fileName('.lvl'), 'application/octet-stream'));
$('download-txt').addEventListener('click',
                                   () => download(tools.text(levelBytes()), fileName('.txt'), 'text/plain'));
$('open-button').addEventListener('click', () => $('open').click());
$('open').addEventListener('change', () => {
  if ($('open').files[0]) openFile($('open').files[0]);
  $('open').value = '';
});
document.addEventListener('dragover', (event) => {
  event.preventDefault();
  document.body.classList.add('dragging');
});
document.addEventListener('dragleave', () => document.body.classList.remove('dragging'));
document.addEventListener('drop', (event) => {
  event.preventDefault();
  document.body.classList.remove('dragging');
  const file = event.dataTransfer.files[0];
  if (file) openFile(file);
});
document.addEventListener('keydown', (event) => {
  if (event.target instanceof HTMLInputElement) return;
  const key = event.key.toLowerCase();
  if (key === 'delete' || key === 'backspace') {
    remove();
  } else if ((event.ctrlKey || event.metaKey) && key === 'z' && !event.shiftKey) {
    $('undo').click();
  } else if ((event.ctrlKey || event.metaKey) && (key === 'y' || (key === 'z' && event.shiftKey))) {
    $('redo').click();
  } else {
    return;
  }
  event.preventDefault();
});
window.addEventListener('hashchange', () => openLink());

loadLevelTools().then((t) => {
  tools = t;
  if (!openLink()) changed();
  document.body.dataset.state = 'ready';
});
