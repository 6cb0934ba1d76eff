// The level tools' WebAssembly module (level-tools.js) for the editor and the solver's worker:
// the game's own reading and writing of levels, their text, codes, warnings, pictures, the
// solver and the generator. Levels go in as bytes (a Uint8Array) or as a level object ({header, starts, ends,
// obstacles, trailing}, records as arrays) and come out the same way; nothing is rebuilt here.
/* global SkerrilanLevelTools */
'use strict';

function LevelTools(module) {
  return {
    // {ok, level, warnings} or {ok: false, problem}: the game's check.
    check: (bytes) => module.check(bytes),
    // A level object's bytes, each record count following its list.
    bytes: (level) => module.bytes(level),
    // The text source, or '' when the bytes are no level.
    text: (bytes) => module.text(bytes),
    // {ok, bytes} or {ok: false, problem}.
    compile: (text, name) => module.compile(text, name),
    // The code a link carries after "#level=".
    code: (bytes) => module.code(bytes),
    // {ok, bytes} or {ok: false, problem}: a shared level's code through the game's decoder.
    decode: (code) => module.decode(code),
    // 640 x 640 RGBA, or null when the level or the solution does not play.
    draw: (bytes, commits = []) => module.draw(bytes, commits.flat()),
    solve: (bytes, fair) => module.solve(bytes, !!fair),
    // {found, figure: "17.4", solutions, states} or {found: false, why}: the difficulty over the
    // fair moves or all of them, best asked right after solve() on the same bytes.
    difficulty: (bytes, fair) => module.difficulty(bytes, !!fair),
    // {rings: [[x, y], ...], message}: the hint from a game state's bytes.
    hint: (stateBytes) => module.hint(stateBytes),
    // A level from a seed, the same bytes as skerrilan-level generate: {seed, lines, minPar,
    // maxPar, factors, difficulty} in (factors "" or "2,-1 -2,0"; difficulty [lo, hi] in tenths
    // of the fair figure, at any par, or absent); {ok, bytes, text, par, fairPar, difficulty,
    // commits, attempt} or {ok: false, why} out. The seed may be a number or its decimal text.
    generate: ({ seed, lines = 2, minPar = 3, maxPar = 5, factors = '', difficulty = null }) =>
      difficulty
        ? module.generate(String(seed), lines, 2, 12, factors, difficulty[0], difficulty[1])
        : module.generate(String(seed), lines, minPar, maxPar, factors, -1, -1),
    // {ok, bytes, par, fair} or {ok: false, problem}: the daily level of a date "YYYY-MM-DD".
    daily: (date) => module.daily(date),
  };
}

// Resolves to the tools once the module has loaded.
function loadLevelTools() {
  return SkerrilanLevelTools().then((module) => LevelTools(module));
}

// For Node (the codec's tests); a page or a worker takes the globals above.
if (typeof module !== 'undefined') module.exports = { LevelTools };
