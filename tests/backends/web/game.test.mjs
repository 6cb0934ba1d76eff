// The browser game in Debian's headless Chromium, served as ./play.sh --web serves it: what the
// player sees and what the page stores, held to the desktop's pictures for the same input.

import { after, before, beforeEach, afterEach, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import {
  GamePage, colorAt, desktopFrame, difference, launch, levelText, solutionSteps, startServer,
  storeProgress,
} from './harness.mjs';

const kDarkGrey = 0x404040, kRed = 0xff0000, kGreen = 0x00ff00;

// Level 1: start (160, 320), end (480, 320). Level 2: start (120, 320), end (520, 320), a wall
// from x 300 to 340, y 120 to 520.
const kToEnd1 = [320, 0];
const kFinish1 = [kToEnd1, [0, 0, 1], [0, 0, 1]];
// A run's first frame is drawn over the canvas as it came, black; the frames after it on white.
const kStill = [[], []];

let server, url, chromium;
before(async () => {
  ({ server, url } = await startServer());
  chromium = await launch();
});
after(async () => {
  await chromium.close();
  server.close();
});

let browser;
beforeEach(async () => (browser = { context: await chromium.newContext() }));
afterEach(() => browser.context.close());

async function assertShowsDesktopFrame(game, steps, level = null) {
  const problem = difference(await game.pixels(), await desktopFrame(steps, level));
  assert.equal(problem, null, 'the page shows the desktop picture');
}

describe('playing', () => {
  test('the page loads and shows level 1, with a hint to click', async () => {
    const game = await GamePage.open(browser.context, url);
    assert.equal(await game.state(), 'ready');
    assert.match(await game.page.locator('#hint').textContent(), /Click/);
    assert.equal(await game.captured(), null);
    const box = await game.page.locator('#screen').boundingBox();
    assert.deepEqual([box.width, box.height], [640, 640], 'shown at 640 x 640 CSS pixels');
    await assertShowsDesktopFrame(game, []);
    assert.deepEqual(game.console.filter((l) => /error|warning/i.test(l)), []);
  });

  test('a click captures the pointer and is no press; motion draws the segment', async () => {
    const game = await GamePage.open(browser.context, url);
    await game.capture();
    assert.equal(await game.captured(), 'screen');
    // On the end without a press of its own: the capturing click did not commit it.
    await game.play([kToEnd1]);
    let rgba = await game.pixels();
    assert.equal(colorAt(rgba, 300, 320), kDarkGrey, 'the segment is drawn along its way');
    await assertShowsDesktopFrame(game, [kToEnd1]);
    // The virtual pointer is drawn by the page at the free end, over the picture.
    const pointer = await game.page.locator('#pointer').boundingBox();
    const screen = await game.page.locator('#screen').boundingBox();
    assert.deepEqual([pointer.x - screen.x, pointer.y - screen.y], [480, 320]);

    await game.play([[0, 0, 1]]);
    await assertShowsDesktopFrame(game, [kToEnd1, [0, 0, 1]]);
  });

  test('a blocked segment turns red, a click on an end turns it green, the next loads level 2',
       async () => {
    const game = await GamePage.open(browser.context, url);
    await game.capture();
    const steps = [kToEnd1, [0, 0, 1]];
    await game.play(steps);
    const rgba = await game.pixels();
    assert.ok([...Array(24).keys()].some((d) => colorAt(rgba, 468 + d, 320) === kGreen),
              'the reached end is green');
    await assertShowsDesktopFrame(game, steps);

    steps.push([0, 0, 1]);
    await game.play([[0, 0, 1]]);
    assert.equal(await game.stored(), levelText(2), 'level 2 is stored when it starts');
    await assertShowsDesktopFrame(game, steps);

    // Over the wall: blocked; a click then commits nothing.
    steps.push([400, 0], [0, 0, 1]);
    await game.play([[400, 0], [0, 0, 1]]);
    assert.equal(colorAt(await game.pixels(), 200, 320), kRed, 'the blocked segment is red');
    await assertShowsDesktopFrame(game, steps);
  });

  test('a reload shows the stored level again', async () => {
    const game = await GamePage.open(browser.context, url);
    await game.capture();
    await game.play(kFinish1);
    await game.reload();
    assert.equal(await game.state(), 'ready');
    assert.equal(await game.stored(), levelText(2));
    await assertShowsDesktopFrame(game, [], 2);
    await game.capture();
    await assertShowsDesktopFrame(game, kStill, 2);
  });

  test('every shipped level plays through, from level 1 to the closing word', async () => {
    const game = await GamePage.open(browser.context, url);
    await game.capture();
    const steps = [];
    for (let level = 1; level <= 16; ++level) {
      const solution = await solutionSteps(level);
      await game.play(solution);
      steps.push(...solution);
      // Each level's file is in the page: the next one is stored as it starts, 1 after the last.
      assert.equal(await game.stored(), levelText(level < 16 ? level + 1 : 1), `after ${level}`);
    }
    assert.equal(await game.state(), 'playing');
    await assertShowsDesktopFrame(game, steps);
  });

  test('the last level shows the closing word and stores level 1', async () => {
    await storeProgress(browser.context, url, levelText(16));
    const game = await GamePage.open(browser.context, url);
    await game.capture();
    const steps = await solutionSteps(16);
    await game.play(steps);
    assert.equal(await game.stored(), levelText(1));
    await assertShowsDesktopFrame(game, steps, 16);
  });
});

describe('ending and starting again', () => {
  test('Escape stores the level, stops the frames and frees the pointer; a click plays on',
       async () => {
    // Damaged progress starts level 1 and is left as it is until the game stores a level.
    await storeProgress(browser.context, url, 'damaged');
    const game = await GamePage.open(browser.context, url);
    await game.capture();
    await game.play([kToEnd1]);
    await game.escape();
    assert.equal(await game.state(), 'stopped');
    assert.equal(await game.captured(), null);
    assert.equal(await game.stored(), levelText(1), 'Escape stored the level');
    const frames = await game.frames();
    await game.page.waitForTimeout(200);
    assert.equal(await game.frames(), frames, 'no frame runs after Escape');

    // The stored level is played again from its start, as running the program again would.
    await game.page.evaluate((name) => localStorage.setItem(name, '02000000'),
                             'skerrilan.progress');
    // The browser refuses to capture again within a moment of its own release.
    await game.page.waitForTimeout(1500);
    await game.capture();
    assert.equal(await game.captured(), 'screen');
    await assertShowsDesktopFrame(game, kStill, 2);
  });

  test('leaving the page stores the level', async () => {
    await storeProgress(browser.context, url, '');
    const game = await GamePage.open(browser.context, url);
    await game.page.goto(url + 'no-such-page');
    assert.equal(await game.stored(), levelText(1));
  });
});

describe('stored progress and level files', () => {
  // As on the desktop: a level number without a file is where the game ends, and a stored value
  // that is no level number is warned about and starts level 1.
  const cases = [
    { name: 'a missing level file shows the closing word and stores level 1',
      stored: levelText(17), level: 17, warning: null, after: levelText(1) },
    { name: 'nothing stored starts level 1 without a word', stored: null, level: null,
      warning: null, after: null },
    { name: 'two bytes stored', stored: '0200', level: null,
      warning: /stored progress skerrilan.progress holds 2 bytes, not the 4 of a level number; starting at level 1/,
      after: '0200' },
    { name: 'no hex digits', stored: 'level 3', level: null,
      warning: /stored progress skerrilan.progress is "level 3", not hex digits; starting at level 1/,
      after: 'level 3' },
    { name: 'half a byte', stored: '020000000', level: null,
      warning: /not whole bytes; starting at level 1/, after: '020000000' },
  ];
  for (const c of cases) {
    test(c.name, async () => {
      await storeProgress(browser.context, url, c.stored);
      const game = await GamePage.open(browser.context, url);
      // The desktop's picture from the same stored bytes, or from no progress file at all.
      await assertShowsDesktopFrame(game, [], c.level);
      const warnings = game.console.filter((l) => l.startsWith('skerrilan:'));
      if (c.warning) {
        assert.equal(warnings.length, 1, warnings.join('\n'));
        assert.match(warnings[0], c.warning);
      } else {
        assert.deepEqual(warnings, []);
      }
      assert.equal(await game.stored(), c.after);
    });
  }

  test('a full or refused storage is warned about and play goes on', async () => {
    await browser.context.addInitScript(() => {
      Storage.prototype.setItem = function () {
        throw new DOMException('the quota has been exceeded', 'QuotaExceededError');
      };
    });
    const game = await GamePage.open(browser.context, url);
    await game.capture();
    await game.play(kFinish1);
    assert.equal(await game.state(), 'playing');
    assert.ok(game.console.some((l) => /cannot store progress skerrilan.progress: QuotaExceededError: the quota has been exceeded; level 2 is not stored/.test(l)),
              game.console.join('\n'));
    await assertShowsDesktopFrame(game, kFinish1);
  });
});
