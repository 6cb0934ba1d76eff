// The page's level tools (the WebAssembly build of the game's level code, loaded in Node) held to
// the native level tool on the same bytes: every shipped level and a table of edge cases give
// the same text, code, warnings and refusals, and bytes, text and code come back unchanged; the
// generator makes the native tool's bytes, and the table's, from every seed of the table.

import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdtemp, readdir, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { promisify } from 'node:util';
import { kLevelTool, kSource, nodeLevelTools } from './harness.mjs';

const run = promisify(execFile);

let tools, work;
before(async () => {
  tools = await nodeLevelTools();
  work = await mkdtemp(join(tmpdir(), 'skerrilan-codec-'));
});
after(() => rm(work, { recursive: true, force: true }));

// The limits as the game sets them (game/level/level.h).
const kMostRecords = 10000, kMostBytes = 256 * 1024;

function ints(values, tail = []) {
  const b = Buffer.alloc(values.length * 4 + tail.length);
  values.forEach((v, i) => b.writeInt32LE(v, i * 4));
  Buffer.from(tail).copy(b, values.length * 4);
  return b;
}
function repeated(header, n, record) {
  return Buffer.concat([ints(header), ...Array(n).fill(ints(record))]);
}

// The native tool on bytes: {status, out, err}.
async function native(command, bytes, name = 'case.lvl') {
  const file = join(work, name);
  await writeFile(file, bytes);
  try {
    const { stdout, stderr } = await run(kLevelTool, [command, file], { maxBuffer: 1 << 26 });
    return { status: 0, out: stdout, err: stderr.replaceAll(file, 'IN') };
  } catch (error) {
    return { status: error.code, out: error.stdout, err: error.stderr.replaceAll(file, 'IN') };
  }
}

const kMost = 2147483647, kLeast = -2147483648;
const accepted = [
  ['empty', ints([0, 0, 0, 0, 0, 0])],
  ['negative and inert counts', ints([-2, 1, kLeast, 3, -1, kMost, 320, 320])],
  ['largest values', ints([1, 1, 1, 0, 0, 0, kLeast, kMost, kMost, kLeast, kMost, kLeast,
                           kLeast, kMost, kLeast, kMost])],
  ['trailing bytes', ints([0, 1, 0, 0, 0, 0, 3, 4], [0x00, 0xff, 0x7f, 0x80])],
  ['a trap and ends outside', ints([1, 3, 0, 0, 0, 0, 700, 100, 1, 1, 300, 300, 310, 300, -5, 9])],
  ['most records', repeated([0, 0, kMostRecords, 0, 0, 0], kMostRecords, [1, 2, 3, 4])],
  ['most bytes', ints([0, 0, 0, 0, 0, 0], Array(kMostBytes - 24).fill(1))],
];
const refused = [
  ['no counts', Buffer.alloc(0)],
  ['half the counts', ints([1, 1, 0])],
  ['last record cut', ints([0, 1, 1, 0, 0, 0, 5, 5, 1, 1, 1])],
  ['huge counts', ints([kMost, kMost, kMost, 0, 0, 0])],
  ['one record too many', repeated([0, kMostRecords + 1, 0, 0, 0, 0], kMostRecords + 1, [1, 1])],
  ['one line test too many', Buffer.concat([repeated([100, 1, 1000, 0, 0, 0], 100, [1, 1, 1, 1]),
                                            ints([2, 2]), repeated([], 1000, [3, 3, 3, 3])])],
];

async function shipped() {
  const names = (await readdir(join(kSource, 'res/lvl'))).filter((n) => n.endsWith('.lvl'));
  return Promise.all(names.sort((a, b) => parseInt(a) - parseInt(b)).map(async (name) => [
    name, await readFile(join(kSource, 'res/lvl', name)),
    await readFile(join(kSource, 'res/lvl', name.replace('.lvl', '.txt')), 'utf8')]));
}

// One level in every form, in the page and on the command line.
async function agree(name, bytes, source) {
  const checked = tools.check(bytes);
  assert.equal(checked.ok, true, `${name}: ${checked.problem}`);
  assert.deepEqual(Buffer.from(tools.bytes(checked.level)), bytes, `${name}: bytes -> level -> bytes`);

  const text = tools.text(bytes);
  const dump = await native('dump', bytes);
  assert.equal(text, dump.out, `${name}: the text is the native dump`);
  const compiled = tools.compile(text, 'dump.txt');
  assert.equal(compiled.ok, true, compiled.problem);
  assert.deepEqual(Buffer.from(compiled.bytes), bytes, `${name}: text -> level -> bytes`);
  assert.equal(tools.text(compiled.bytes), text, `${name}: text -> level -> text`);
  if (source !== undefined) {
    assert.deepEqual(Buffer.from(tools.compile(source, name).bytes), bytes, `${name}: its source`);
  }

  const code = tools.code(bytes);
  assert.equal(code + '\n', (await native('code', bytes)).out, `${name}: the native code`);
  const decoded = tools.decode(code);
  assert.equal(decoded.ok, true, decoded.problem);
  assert.deepEqual(Buffer.from(decoded.bytes), bytes, `${name}: code -> bytes`);
  assert.equal(tools.code(tools.bytes(tools.check(decoded.bytes).level)), code,
               `${name}: code -> level -> code`);

  const check = await native('check', bytes);
  assert.equal(check.status, 0, check.err);
  assert.equal(check.err, checked.warnings.map((w) => `IN: warning: ${w}\n`).join(''),
               `${name}: the native warnings`);
}

describe('the page and the command line read levels alike', () => {
  test('every shipped level', async () => {
    const levels = await shipped();
    assert.ok(levels.length >= 30);
    for (const [name, bytes, source] of levels) await agree(name, bytes, source);
  });

  for (const [name, bytes] of accepted) {
    test(name, () => agree(name, bytes));
  }

  for (const [name, bytes] of refused) {
    test(`refused: ${name}`, async () => {
      const checked = tools.check(bytes);
      assert.equal(checked.ok, false);
      const check = await native('check', bytes);
      assert.equal(check.status, 1);
      assert.match(check.err, /^IN: (truncated|too large): /);
      assert.equal(check.err.replace(/^IN: (truncated|too large): /, ''), checked.problem + '\n');
      if (bytes.length) {
        const decoded = tools.decode(tools.code(bytes));
        assert.equal(decoded.problem, 'the code holds no level the game can play: ' + checked.problem);
      }
      assert.equal(tools.draw(bytes), null, 'no picture of no level');
    });
  }
});

describe('long codes go through the heap', () => {
  test('a code of 1.32 M characters is refused with its length', () => {
    const decoded = tools.decode('A'.repeat(1_320_000));
    assert.equal(decoded.ok, false);
    assert.match(decoded.problem, /^the level code is 1320000 characters long, more than the 349526/);
  });

  test('the largest level\'s code decodes to its bytes', () => {
    const bytes = accepted.find(([name]) => name === 'most bytes')[1];
    const code = tools.code(bytes);
    assert.equal(code.length, 349526);
    assert.deepEqual(Buffer.from(tools.decode('https://example.org/#level=' + code).bytes), bytes);
  });
});

test('a picture of every size of level', async () => {
  for (const [name, bytes] of [...(await shipped()).slice(0, 1), ...accepted]) {
    const rgba = tools.draw(bytes);
    assert.ok(rgba, name);
    assert.equal(rgba.length, 640 * 640 * 4, name);
  }
});

// The table the native and the Windows tests check too: "seed lines lo-hi factors hash".
async function generatedTable() {
  const text = await readFile(join(kSource, 'tests/game/generator/generated_levels.txt'), 'utf8');
  return text.split('\n').filter((l) => l && !l.startsWith('#')).map((line) => {
    const [seed, lines, band, factors, hash] = line.split(' ');
    // "3-5" a par band, "d8-12" a band of the difficulty figure.
    const [lo, hi] = band.replace(/^d/, '').split('-').map(Number);
    const ask = band.startsWith('d')
      ? { difficulty: [Math.round(lo * 10), Math.round(hi * 10)], option: ['--difficulty', `${lo}-${hi}`] }
      : { minPar: lo, maxPar: hi, option: ['--par', `${lo}-${hi}`] };
    return { line, seed, lines: Number(lines), factors: factors === '-' ? '' : factors, hash, ...ask };
  });
}

function fnv1a64(bytes) {
  let h = 0xcbf29ce484222325n;
  for (const b of bytes) h = BigInt.asUintN(64, (h ^ BigInt(b)) * 0x100000001b3n);
  return h.toString(16).padStart(16, '0');
}

describe('levels from a seed', () => {
  test('every seed of the table gives the table\'s bytes and the native tool\'s', async () => {
    const rows = await generatedTable();
    assert.ok(rows.length > 0);
    for (const row of rows) {
      const made = tools.generate(row);
      assert.equal(made.ok, true, `${row.line}: ${made.why}`);
      const bytes = Buffer.from(made.bytes);
      assert.equal(fnv1a64(bytes), row.hash, row.line);
      const out = join(work, 'generated');
      const args = ['generate', '--seed', row.seed, '--lines', String(row.lines), ...row.option,
                    '-o', out];
      if (row.factors) args.push('--factors', row.factors);
      await run(kLevelTool, args);
      assert.deepEqual(bytes, await readFile(out + '.lvl'), row.line);
      assert.equal(made.text, await readFile(out + '.txt', 'utf8'), row.line);
      assert.ok(made.fairPar >= made.par && made.par >= (row.minPar ?? 2) &&
                made.fairPar <= (row.maxPar ?? 12), row.line);
    }
  });

  test('a request not met, and one that cannot be asked, say why', () => {
    assert.deepEqual(tools.generate({ seed: 12, lines: 1, minPar: 40, maxPar: 40 }),
                     { ok: false, why: 'a par of 40 is more than the 12 commits the solver searches' });
    assert.deepEqual(tools.generate({ seed: '-3' }),
                     { ok: false, why: 'the seed is a whole number from 0 to 18446744073709551615, ' +
                                       'not \'-3\'' });
    assert.deepEqual(tools.generate({ seed: 1, factors: '0,0' }),
                     { ok: false, why: 'factors \'0,0\': 0,0 would make a line that never moves' });
  });
});
