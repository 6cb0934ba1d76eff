// The solver off the page's thread: {id, bytes} or {id, code} in; for that id first
// {id, exact: solution}, then {id, fair: solution}, then {id, difficulty} (of the fair moves when
// there is a fair solution), or {id, problem} for a code that is no level. {id, state} (a game
// state's bytes) gives {id, hint: {rings, message}}; {id, generate: {seed, lines, minPar, maxPar,
// factors}} gives {id, generated: result, ms}; {id, daily: DATE} gives {id, daily: {ok, bytes,
// par, fair} or {ok: false, problem}}. The page cancels a run by ending the worker and starting
// another.
'use strict';
importScripts('level-tools.js', 'level_tools.js');

const tools = loadLevelTools();
onmessage = async ({ data }) => {
  const t = await tools;
  if (data.daily !== undefined) {
    postMessage({ id: data.id, daily: t.daily(data.daily) });
    return;
  }
  if (data.state !== undefined) {
    postMessage({ id: data.id, hint: t.hint(data.state) });
    return;
  }
  if (data.generate !== undefined) {
    const started = performance.now();
    const generated = t.generate(data.generate);
    postMessage({ id: data.id, generated, ms: performance.now() - started });
    return;
  }
  let bytes = data.bytes;
  if (data.code !== undefined) {
    const decoded = t.decode(data.code);
    if (!decoded.ok) {
      postMessage({ id: data.id, problem: decoded.problem });
      return;
    }
    bytes = decoded.bytes;
  }
  const started = performance.now();
  const exact = t.solve(bytes, false);
  postMessage({ id: data.id, exact, ms: performance.now() - started });
  // A fair solution is a solution too: without one there is none.
  const fair = exact.found ? t.solve(bytes, true) : exact;
  postMessage({ id: data.id, fair, ms: performance.now() - started });
  if (!exact.found) return;
  postMessage({ id: data.id, difficulty: t.difficulty(bytes, fair.found) });
};
