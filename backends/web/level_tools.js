// The level tools' WebAssembly module (level-tools.js) as plain functions, for the editor and the
// solver's worker: levels go in as bytes and come out as records, text, pixels or a solution.
/* global SkerrilanLevelTools */
'use strict';

function LevelTools(module) {
  function withBytes(bytes, call) {
    const p = module._malloc(Math.max(bytes.length, 1));
    module.HEAPU8.set(bytes, p);
    try {
      return call(p, bytes.length);
    } finally {
      module._free(p);
    }
  }
  return {
    // {ok, level, warnings} or {ok: false, problem}: the game's check.
    check(bytes) {
      return JSON.parse(module.UTF8ToString(
          withBytes(bytes, (p, n) => module._skerrilan_check_level(p, n))));
    },
    text(bytes) {
      return module.UTF8ToString(withBytes(bytes, (p, n) => module._skerrilan_level_text(p, n)));
    },
    // {ok, bytes} or {ok: false, problem}.
    compile(text, name) {
      const r = JSON.parse(module.UTF8ToString(
          module.ccall('skerrilan_compile_text', 'number', ['string', 'string'], [text, name])));
      if (r.ok) r.bytes = Uint8Array.from(r.bytes);
      return r;
    },
    // {ok, bytes} or {ok: false, problem}: a shared level's code through the game's decoder.
    decode(code) {
      const r = JSON.parse(module.UTF8ToString(
          module.ccall('skerrilan_decode_code', 'number', ['string'], [code])));
      if (r.ok) r.bytes = Uint8Array.from(r.bytes);
      return r;
    },
    // 640 x 640 RGBA, or null when the level or the solution does not play.
    draw(bytes, commits = []) {
      const flat = Int32Array.from(commits.flat());
      const c = module._malloc(Math.max(flat.length * 4, 4));
      module.HEAP32.set(flat, c >> 2);
      try {
        const p = withBytes(bytes, (b, n) => module._skerrilan_draw_level(b, n, c, commits.length));
        return p ? new Uint8ClampedArray(module.HEAPU8.slice(p, p + 640 * 640 * 4)) : null;
      } finally {
        module._free(c);
      }
    },
    solve(bytes, fair) {
      return JSON.parse(module.UTF8ToString(
          withBytes(bytes, (p, n) => module._skerrilan_solve_level(p, n, fair ? 1 : 0))));
    },
  };
}

// Resolves to the tools once the module has loaded.
function loadLevelTools() {
  return SkerrilanLevelTools().then((module) => LevelTools(module));
}

// A level's bytes as the code of a link: base64url without padding.
function levelCode(bytes) {
  let s = '';
  for (const b of bytes) s += String.fromCharCode(b);
  return btoa(s).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '');
}
