// The daily level: the page's level tools make the very level the native tool makes for each
// date, and the game page offers "Today's level", plays a date's level alone and keeps its best
// for the date beside what another tab kept, leaving the level reached and the records alone.

import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdtemp, readFile, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { promisify } from 'node:util';
import {
  GamePage, kDailyTool, levelText, nodeLevelTools, servedPage, storeProgress,
} from './harness.mjs';

const run = promisify(execFile);

let tools, work;
before(async () => {
  tools = await nodeLevelTools();
  work = await mkdtemp(join(tmpdir(), 'skerrilan-daily-'));
});
after(() => rm(work, { recursive: true, force: true }));

async function native(args) {
  try {
    const { stdout, stderr } = await run(kDailyTool, args);
    return { status: 0, out: stdout, err: stderr };
  } catch (error) {
    return { status: error.code, out: error.stdout, err: error.stderr };
  }
}

function ints(values) {
  const b = Buffer.alloc(values.length * 4);
  values.forEach((v, i) => b.writeInt32LE(v, i * 4));
  return b.toString('hex');
}

describe('the same level everywhere', () => {
  const dates = ['2026-12-17', '2026-12-31', '2027-01-01', '2028-02-29', '2027-03-28',
                 '2027-07-04', '2099-12-31', '2000-01-01'];
  for (const date of dates) {
    test(`${date}: the page's bytes, par and fair par are the native tool's`, async () => {
      const file = join(work, `${date}.lvl`);
      const made = await native([date, '-o', file]);
      assert.equal(made.status, 0, made.err);
      const page = tools.daily(date);
      assert.ok(page.ok, page.problem);
      assert.deepEqual(Buffer.from(page.bytes), await readFile(file));
      assert.match(made.out, new RegExp(`^${date}: seed \\d+, par ${page.par}, fair par ${page.fair}\\n$`));
    });
  }
  test('a date that is no date is refused alike', async () => {
    for (const [date, problem] of [['2026-13-01', "'2026-13-01' has no month 13"],
                                   ['yesterday', "'yesterday' is not a date written YYYY-MM-DD"]]) {
      assert.deepEqual(tools.daily(date), { ok: false, problem });
      const made = await native([date]);
      assert.equal(made.status, 2);
      assert.match(made.err, new RegExp(`^skerrilan-daily: ${problem}\\n`));
    }
  });
});

describe("today's level in the page", () => {
  const served = servedPage();

  async function withContext(body) {
    const context = await served.chromium.newContext();
    try {
      return await body(context);
    } finally {
      await context.close();
    }
  }
  const parLine = (game) => game.page.locator('#par').textContent();

  test("the game page's link opens today's level with its par, and the picture stays", async () => {
    await withContext(async (context) => {
      const game = await GamePage.open(context, served.url);
      const where = await game.shown();
      const link = game.page.locator('#daily');
      assert.equal(await link.textContent(), "Today's level");
      assert.equal(await link.getAttribute('href'), '#daily');
      await link.click();
      await game.page.waitForFunction(() => /par \d/.test(document.getElementById('par').textContent));
      await game.waitForState('ready');
      const today = new Date().toISOString().slice(0, 10);
      assert.match(await parLine(game),
                   new RegExp(`^Today's level \\(${today}\\): par \\d+.*Your best: none yet`));
      assert.deepEqual(await game.shown(), where);
      const made = game.console.find((l) => /the daily level of .* made in \d+ ms/.test(l));
      assert.ok(made, game.console.join('\n'));
      console.log(made);
      assert.equal(await link.textContent(), 'Play the game');
      assert.equal(await link.getAttribute('href'), './');
    });
  });

  test("a date's level plays alone; its best joins another tab's, the rest stays", async () => {
    await withContext(async (context) => {
      const date = '2026-12-03';
      const level = tools.daily(date);
      const solution = tools.solve(level.bytes, true);
      assert.ok(solution.found, solution.why);
      const start = tools.check(level.bytes).level.starts[0];
      // What another tab kept: another date, and for this one a better count with hints.
      const kept = ints([1, 2, 20261202, 3, -1, 20261203, 99, 2]);
      await storeProgress(context, served.url, levelText(3));
      const setup = await context.newPage();
      await setup.goto(served.url + 'no-such-page');
      await setup.evaluate((hex) => {
        localStorage.setItem('skerrilan.daily', hex);
        localStorage.setItem('skerrilan.records', '01000000030000000000000000');
      }, kept);
      await setup.close();

      const game = await GamePage.open(context, served.url + '#daily=' + date);
      await game.page.waitForFunction(() => /Your best/.test(document.getElementById('par').textContent));
      assert.match(await parLine(game),
                   new RegExp(`^The daily level of ${date}: par ${level.par}.*Your best: 99`));
      await game.capture();
      assert.match(await game.page.locator('#hint').textContent(), /H shows a hint/);
      let [x, y] = [start[0], start[1]];
      for (const [cx, cy] of solution.commits) {
        await game.play([[cx - x, cy - y], [0, 0, 1]]);
        [x, y] = [cx, cy];
      }
      await game.play([[0, 0, 1]]);  // leaves the finished level
      await game.page.waitForFunction(() => document.body.dataset.finished === 'yes');
      const stored = await game.evaluate(() => ({
        daily: localStorage.getItem('skerrilan.daily'),
        progress: localStorage.getItem('skerrilan.progress'),
        records: localStorage.getItem('skerrilan.records'),
      }));
      assert.equal(stored.daily, ints([1, 2, 20261202, 3, -1, 20261203, solution.par, 2]));
      assert.equal(stored.progress, levelText(3));
      assert.equal(stored.records, '01000000030000000000000000');
      assert.match(await parLine(game), new RegExp(`Your best: ${solution.par};`));
      await game.escape();
      assert.equal(await game.stored(), levelText(3));
    });
  });

  test('a link with a date that is no date says why', async () => {
    await withContext(async (context) => {
      const game = await GamePage.open(context, served.url + '#daily=2026-13-01');
      assert.equal(await game.state(), 'badlink');
      assert.match(await game.page.locator('#hint').textContent(),
                   /This link holds no level: '2026-13-01' has no month 13/);
    });
  });
});
