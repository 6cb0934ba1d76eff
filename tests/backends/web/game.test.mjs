// The browser game in Debian's headless Chromium, served as ./play.sh --web serves it: what the
// player sees and what the page stores, held to the desktop's pictures for the same input.

import { after, before, beforeEach, afterEach, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile, spawn } from 'node:child_process';
import { cp, mkdtemp, readdir, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { lanHosts } from '../../../backends/web/serve.mjs';
import { promisify } from 'node:util';
import {
  GamePage, hide, colorAt, desktopFrame, difference, kPhone, kTabletLandscape, kTabletPortrait, launch,
  kSite, kSource, levelText, solutionSteps, startServer, storeProgress,
} from './harness.mjs';

const kDarkGrey = 0x404040, kRed = 0xff0000, kGreen = 0x00ff00;
// The shipped levels are numbered from 1 without gaps: the last one is their count.
const kLastLevel =
  (await readdir(join(kSource, 'res/lvl'))).filter((name) => name.endsWith('.lvl')).length;

// Level 1: start (160, 320), end (480, 320). Level 2: start (120, 320), end (520, 320), a wall
// from x 300 to 340, y 120 to 520.
const kToEnd1 = [320, 0];
const kFinish1 = [kToEnd1, [0, 0, 1], [0, 0, 1]];
// A run's first frame is drawn over the canvas as it came, black; the frames after it on white.
const kStill = [[], []];
// Before a run the page shows the desktop's second frame: the level as it looks in play.
const kBeforePlay = kStill;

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
  test('the page loads and shows level 1 on white, with a hint to click', async () => {
    const game = await GamePage.open(browser.context, url);
    assert.equal(await game.state(), 'ready');
    assert.match(await game.page.locator('#hint').textContent(), /Click/);
    assert.equal(await game.captured(), null);
    const box = await game.page.locator('#screen').boundingBox();
    assert.deepEqual([box.width, box.height], [640, 640], 'shown at 640 x 640 CSS pixels');
    await assertShowsDesktopFrame(game, kBeforePlay);
    assert.equal(colorAt(await game.pixels(), 5, 5), 0xffffff, 'the white frame, not the black');
    assert.equal(await game.path(), 'worker', 'the frame off the page\'s thread');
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
    const pointer = await game.pointerTip();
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
    await assertShowsDesktopFrame(game, kBeforePlay, 2);
    await game.capture();
    await assertShowsDesktopFrame(game, kStill, 2);
  });

  test('every shipped level plays through, from level 1 to the closing word', async () => {
    const game = await GamePage.open(browser.context, url);
    await game.capture();
    const steps = [];
    for (let level = 1; level <= kLastLevel; ++level) {
      const solution = await solutionSteps(level);
      await game.play(solution);
      steps.push(...solution);
      // Each level's file is in the page: the next one is stored as it starts, 1 after the last.
      const next = level < kLastLevel ? level + 1 : 1;
      assert.equal(await game.stored(), levelText(next), `after ${level}`);
    }
    assert.equal(await game.state(), 'playing');
    await assertShowsDesktopFrame(game, steps);
  });

  // The frame on the page's own thread: where a canvas cannot hand itself to an OffscreenCanvas
  // the picture and the arrow are drawn on the canvases themselves; ?main-thread keeps the
  // OffscreenCanvases but runs the frame beside the page's events. The same pictures and storage.
  const mainThread = [
    { name: 'where a canvas cannot hand itself to an OffscreenCanvas', query: '',
      init: () => delete HTMLCanvasElement.prototype.transferControlToOffscreen,
      context: 'CanvasRenderingContext2D' },
    { name: 'asked for by ?main-thread', query: '?main-thread', init: null,
      context: 'OffscreenCanvasRenderingContext2D' },
  ];
  for (const c of mainThread) {
    test(`${c.name}, the frame runs on the page's thread, the same`, async () => {
      if (c.init) await browser.context.addInitScript(c.init);
      const game = await GamePage.open(browser.context, url + c.query);
      await game.capture();
      await game.play([kToEnd1]);
      assert.equal(await game.page.evaluate(() => skerrilan.ask('context')), c.context);
      assert.equal(await game.path(), 'main');
      await assertShowsDesktopFrame(game, [kToEnd1]);
      const pointer = await game.pointerTip();
      const screen = await game.page.locator('#screen').boundingBox();
      assert.deepEqual([pointer.x - screen.x, pointer.y - screen.y], [480, 320]);
      await game.play([[0, 0, 1], [0, 0, 1]]);
      assert.equal(await game.stored(), levelText(2));
      await game.play([[-20, 0]]);
      await game.page.goto(url + 'no-such-page');
      assert.equal(await game.stored(), levelText(2), 'stored as the page was left');
      assert.deepEqual(game.console.filter((l) => /error|warning/i.test(l)), []);
    });
  }

  test('the last level shows the closing word and stores level 1', async () => {
    await storeProgress(browser.context, url, levelText(kLastLevel));
    const game = await GamePage.open(browser.context, url);
    await game.capture();
    const steps = await solutionSteps(kLastLevel);
    await game.play(steps);
    assert.equal(await game.stored(), levelText(1));
    await assertShowsDesktopFrame(game, steps, kLastLevel);
  });
});

describe('the hint', () => {
  const kBlue = 0x0000ff;
  function blueIn(rgba, x0 = 0, y0 = 0, x1 = 639, y1 = 639) {
    let n = 0;
    for (let y = y0; y <= y1; ++y) {
      for (let x = x0; x <= x1; ++x) n += colorAt(rgba, x, y) === kBlue;
    }
    return n;
  }
  async function waitHint(game, used) {
    await game.waitUntil((u) => skerrilan.ask('hintUsed').then((n) => n === u), used);
    await game.settle();
  }

  test('H rings the next commit point in blue, H again takes it away, the picture as it was',
       async () => {
    const game = await GamePage.open(browser.context, url);
    await game.capture();
    // The free end moved is no commit: the hint plans from the level's start all the same.
    const steps = [[100, 40]];
    await game.play(steps);
    assert.equal(blueIn(await game.pixels()), 0, 'no blue before H');
    await game.page.keyboard.press('h');
    await waitHint(game, 1);
    const rgba = await game.pixels();
    // Level 1's one commit finishes its line: the ring stands on its end at (480, 320).
    assert.ok(blueIn(rgba, 472, 312, 488, 328) > 20, 'a ring on the end');
    assert.equal(blueIn(rgba), blueIn(rgba, 472, 312, 488, 328), 'blue only there');
    assert.equal(await game.page.locator('#asked').isHidden(), true);
    await game.page.keyboard.press('h');
    await game.settle();
    await assertShowsDesktopFrame(game, steps);
    assert.deepEqual(game.console.filter((l) => /error|warning/i.test(l)), []);
  });

  test('a commit takes the hint away; with no solution the hint says so, under the picture too',
       async () => {
    // One line that never moves, its end elsewhere.
    const level = Buffer.alloc(12 * 4);
    [1, 1, 0, 0, 0, 0, 100, 100, 0, 0, 300, 300].forEach((v, i) => level.writeInt32LE(v, i * 4));
    const game = await GamePage.open(browser.context, url + '#level=' + level.toString('base64url'));
    await game.capture();
    await game.page.keyboard.press('h');
    await game.page.waitForFunction(() => !document.getElementById('asked').hidden);
    await game.settle();
    assert.match(await game.page.locator('#asked').textContent(), /^No solution from here\. Undo/);
    assert.ok(blueIn(await game.pixels(), 8, 616, 639, 631) > 50, 'the line in the picture');
    assert.equal(await game.page.evaluate(() => skerrilan.ask('hintUsed')), 0,
                 'a hint without a step is not counted');
    await game.play([[0, 0, 1]]);
    assert.equal(blueIn(await game.pixels()), 0, 'the commit took it away');
    assert.equal(await game.page.locator('#asked').isHidden(), true);
  });
});

describe('a hint stopped', () => {
  // Sixteen lines and no walls, as the desktop's tests make it: a hint plans for far longer than
  // a test waits, to its bound on states.
  function crowdedLevel() {
    let seed = 7;
    const next = (span) => {
      seed = (Math.imul(seed, 1103515245) + 12345) >>> 0;
      return (seed >>> 8) % span;
    };
    const factors = [[1, 1], [-1, 1], [1, -1], [-1, -1]];
    const values = [16, 16, 0, 0, 0, 0];
    for (let i = 0; i < 16; ++i) values.push(40 + 36 * i, 320, ...factors[i % 4]);
    for (let i = 0; i < 16; ++i) {
      const dy = next(500), dx = next(300);
      values.push(40 + 36 * i + dx - 150, 320 + dy - 250);
    }
    const bytes = Buffer.alloc(values.length * 4);
    values.forEach((v, i) => bytes.writeInt32LE(v, i * 4));
    return bytes.toString('base64url');
  }

  // The page's worker answers one question at a time, so one still planning is ended rather than
  // left to hold up the next: on Escape, on H again, and on a new question. The frame runs on the
  // page's thread here, where the worker it asks can be seen.
  test('Escape, or H again, ends the worker planning the hint; H after it asks a new one',
       async () => {
    const game =
      await GamePage.open(browser.context, url + '?main-thread#level=' + crowdedLevel());
    const planning = () => game.page.evaluate(() => !!Module.hintWorker);
    await game.capture();
    await game.page.keyboard.press('h');
    await game.page.waitForFunction(() => !!Module.hintWorker);
    const first = await game.page.evaluateHandle(() => Module.hintWorker);
    await game.page.keyboard.press('h');
    await game.settle();
    assert.equal(await planning(), false, 'H again ended the planning worker');
    await game.page.keyboard.press('h');
    await game.page.waitForFunction(() => !!Module.hintWorker);
    assert.equal(await game.page.evaluate((w) => w === Module.hintWorker, first), false,
                 'a new worker for the new question');
    await game.escape();
    assert.equal(await planning(), false, 'Escape ended the planning worker');
    assert.deepEqual(game.console.filter((l) => /error|warning/i.test(l)), []);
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

  test('leaving the page during a run stores the level', async () => {
    await storeProgress(browser.context, url, '');
    const game = await GamePage.open(browser.context, url);
    await game.capture();
    await game.page.goto(url + 'no-such-page');
    assert.equal(await game.stored(), levelText(1));
  });
});

describe('stored progress and level files', () => {
  // As on the desktop: a level number without a file is where the game ends, and a stored value
  // that is no level number is warned about and starts level 1.
  const cases = [
    { name: 'a missing level file shows the closing word and stores level 1',
      stored: levelText(kLastLevel + 1), level: kLastLevel + 1, warning: null, after: levelText(1) },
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
      await assertShowsDesktopFrame(game, kBeforePlay, c.level);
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

  // A new player's first save on an origin whose storage is full: nothing is stored, the page
  // says so and why, the next run plays on from memory, and a save once there is room stores all.
  for (const query of ['', '?main-thread']) {
  test(`a full storage${query && ', ' + query}: the page says what it could not store, plays on ` +
       'from memory, and stores it all at the next save with room', async () => {
    await browser.context.addInitScript(() => {
      const setItem = Storage.prototype.setItem;
      self.storageFull = true;
      Storage.prototype.setItem = function (name, value) {
        if (self.storageFull) {
          throw new DOMException('the quota has been exceeded', 'QuotaExceededError');
        }
        return setItem.call(this, name, value);
      };
    });
    const game = await GamePage.open(browser.context, url + query);
    assert.equal(await game.path(), query ? 'main' : 'worker');
    const text = (id) => game.page.locator('#' + id).textContent();
    const shown = (id) => game.page.locator('#' + id).isVisible();
    await game.capture();
    await game.play(kFinish1);
    assert.equal(await game.state(), 'playing');
    assert.ok(game.console.some((l) => /cannot store progress skerrilan.progress: QuotaExceededError: the quota has been exceeded; level 2 is not stored/.test(l)),
              game.console.join('\n'));
    await assertShowsDesktopFrame(game, kFinish1);
    await game.page.waitForFunction(() => !document.getElementById('unsaved').hidden);
    assert.equal(await text('unsaved'),
                 'Could not store the level you reached and your records (QuotaExceededError: the ' +
                 'quota has been exceeded). This page keeps them while it is open and tries again ' +
                 'at the next save.');

    await game.escape();
    assert.match(await text('hint'), /^Stopped; your level could not be stored/);
    assert.doesNotMatch(await text('hint'), /saved/);
    assert.equal(await game.stored(), null);
    await game.page.keyboard.press('ArrowRight');
    await game.waitForState('playing');
    assert.match(await text('score'), /^Level 2\b/, 'the level reached, from memory');
    // Hidden in play, the page stores the level itself, and the game keeps it as well.
    await hide(game);
    assert.match(await text('hint'), /^Stopped; your level could not be stored/);
    await game.page.keyboard.press('ArrowRight');
    await game.waitForState('playing');
    assert.match(await text('score'), /^Level 2\b/, 'kept after the page was hidden');

    await game.page.evaluate(() => { self.storageFull = false; });
    await game.escape();
    await game.page.waitForFunction(() => document.getElementById('unsaved').hidden);
    assert.match(await text('hint'), /^Stopped; your level is saved\./);
    assert.equal(await shown('unsaved'), false);
    assert.equal(await game.stored(), levelText(2));
    assert.notEqual(await game.evaluate(() => localStorage.getItem('skerrilan.records')), null,
                    'the records given again with the level');
  });
  }
});

describe('touch', () => {
  const screens = [
    { name: 'a small phone', options: { ...kPhone, viewport: { width: 320, height: 568 } } },
    { name: 'a phone', options: kPhone },
    { name: 'a tablet upright', options: kTabletPortrait },
    { name: 'a tablet on its side', options: kTabletLandscape },
  ];
  for (const screen of screens) {
    test(`${screen.name}: the picture fills the screen; taps and drags play levels 1 and 2`,
         async () => {
      const context = await chromium.newContext(screen.options);
      try {
        const game = await GamePage.open(context, url);
        const { width: vw, height: vh } = screen.options.viewport;
        const box = await game.shown();
        assert.equal(box.width, box.height, 'square');
        assert.ok(box.width === vw || box.width >= vh - 100, `as large as fits: ${box.width}`);
        assert.ok(Math.abs(box.x * 2 + box.width - vw) <= 1, 'centred');
        assert.ok(box.y >= 0 && box.y + box.height <= vh, 'on the screen');
        assert.match(await game.page.locator('#hint').textContent(), /Tap/);
        assert.doesNotMatch(await game.page.locator('#hint').textContent(), /Click|Esc/);

        // The first tap starts the run and is no press; no pointer lock is asked for.
        await game.tap();
        assert.equal(await game.state(), 'playing');
        assert.equal(await game.captured(), null);
        assert.match(await game.page.locator('#hint').textContent(), /Drag/);
        await assertShowsDesktopFrame(game, kStill);

        // A drag that ends on the end commits nothing; the tap after it does.
        const played = await game.touchPlay([kToEnd1]);
        await assertShowsDesktopFrame(game, played);
        played.push(...await game.touchPlay([[0, 0, 1], [0, 0, 1]]));
        assert.equal(await game.stored(), levelText(2));
        played.push(...await game.touchPlay(await solutionSteps(2)));
        assert.equal(await game.stored(), levelText(3), 'level 2 finished by drags and taps');
        await assertShowsDesktopFrame(game, played);
        assert.deepEqual(game.console.filter((l) => /error|warning/i.test(l)), []);
      } finally {
        await context.close();
      }
    });
  }

  test('turning the screen fits the picture anew, and drags follow the new size', async () => {
    const context = await chromium.newContext(kPhone);
    try {
      const game = await GamePage.open(context, url);
      await game.tap();
      await game.page.setViewportSize({ width: 844, height: 390 });
      await game.page.waitForTimeout(100);
      const box = await game.shown();
      assert.equal(box.width, box.height);
      assert.ok(box.height <= 390 && box.height >= 300, `fits the low screen: ${box.height}`);
      const played = await game.touchPlay(await solutionSteps(1));
      assert.equal(await game.stored(), levelText(2));
      // The pointer is drawn where the game has it, at the new size.
      const played2 = await game.touchPlay([[100, 0]]);
      const pointer = await game.pointerTip();
      const x = 120 + played2[0][0];
      assert.ok(Math.abs(pointer.x - box.x - (x * box.width) / 640) < 1, 'the pointer follows');
      await assertShowsDesktopFrame(game, [...played, ...played2]);
    } finally {
      await context.close();
    }
  });

  test('hiding the page ends the run and stores the level; a tap plays on', async () => {
    const context = await chromium.newContext(kPhone);
    try {
      await storeProgress(context, url, levelText(2));
      const game = await GamePage.open(context, url);
      await game.tap();
      await game.touchPlay([[100, 0]]);
      await game.page.evaluate((name) => localStorage.removeItem(name), 'skerrilan.progress');
      await hide(game);
      assert.equal(await game.state(), 'stopped');
      assert.equal(await game.stored(), levelText(2));
      assert.match(await game.page.locator('#hint').textContent(), /Tap the picture to play on/);
      await game.tap();
      assert.equal(await game.state(), 'playing');
      await assertShowsDesktopFrame(game, kStill, 2);
    } finally {
      await context.close();
    }
  });
});

describe('keyboard', () => {
  // The page decides at once which keys the game takes from the browser (the frame may be in a
  // worker): the playing keys and the game's keys that the browser would act on, never the ones
  // with Alt or Meta, nor Ctrl but with Z and Y (on any layout).
  const kKeys = [
    ['ArrowLeft', 37, {}, true], [' ', 32, {}, true], ['Enter', 13, {}, true],
    ['Backspace', 8, {}, true], ['PageUp', 33, {}, true], ['PageDown', 34, {}, true],
    ['F1', 112, {}, true], ['?', 191, { shiftKey: true }, true], ['z', 90, { ctrlKey: true }, true],
    ['y', 89, { ctrlKey: true }, true], ['Z', 90, { ctrlKey: true, shiftKey: true }, true],
    ['я', 90, { ctrlKey: true }, true], ['r', 82, {}, false], ['h', 72, {}, false],
    ['Escape', 27, {}, false], ['Tab', 9, {}, false], ['F5', 116, {}, false], ['z', 90, {}, false],
    ['r', 82, { ctrlKey: true }, false], ['ArrowLeft', 37, { altKey: true }, false],
    ['z', 90, { ctrlKey: true, metaKey: true }, false],
  ];
  for (const query of ['', '?main-thread']) {
    test(`the keys the game takes from the browser${query && ' with ' + query}`, async () => {
      // The game tells the page its keys before it shows the level.
      const game = await GamePage.open(browser.context, url + query);
      const taken = await game.evaluate((keys) => keys.map(([key, keyCode, modifiers]) => {
        const e = new KeyboardEvent('keydown', { key, cancelable: true, ...modifiers });
        Object.defineProperty(e, 'keyCode', { value: keyCode });
        dispatchEvent(e);
        return e.defaultPrevented;
      }), kKeys);
      assert.deepEqual(kKeys.map(([key, , m], i) => [key, m, taken[i]]),
                       kKeys.map(([key, , m, take]) => [key, m, take]));
    });
  }

  test('levels 1 to 3 play by keys alone; the first key starts the run and acts', async () => {
    const game = await GamePage.open(browser.context, url);
    const steps = [];
    for (let level = 1; level <= 3; ++level) {
      const solution = await solutionSteps(level);
      await game.keyPlay(solution);
      steps.push(...solution);
      assert.equal(await game.stored(), levelText(level + 1), `after ${level}`);
    }
    assert.equal(await game.captured(), null, 'the mouse was never captured');
    assert.match(await game.page.locator('#hint').textContent(), /Arrows steer/);
    await assertShowsDesktopFrame(game, steps);
  });

  test('a held arrow repeats; a held Space is one press; Escape stops and stores', async () => {
    const game = await GamePage.open(browser.context, url);
    const kb = game.page.keyboard;
    await kb.down('ArrowRight');  // starts the run and moves one pixel
    for (let i = 0; i < 9; ++i) await kb.down('ArrowRight');  // the browser's repeats
    await kb.up('ArrowRight');
    await game.keyPlay([[310, 0]]);
    await kb.down(' ');
    await kb.down(' ');
    await kb.down(' ');
    await kb.up(' ');
    await game.settle();
    // One press: the end is reached and level 1 still on show; a second would have advanced.
    await assertShowsDesktopFrame(game, [kToEnd1, [0, 0, 1]]);
    assert.equal(await game.stored(), null);
    await game.escape();
    assert.equal(await game.state(), 'stopped');
    assert.equal(await game.stored(), levelText(1));
  });

  test('mouse, keys and touch mix in one run', async () => {
    // A touch screen with a mouse, just wide enough for the picture at 640 CSS pixels.
    const context = await chromium.newContext({ hasTouch: true, viewport: { width: 640, height: 900 } });
    try {
      const game = await GamePage.open(context, url);
      assert.equal((await game.shown()).width, 640);
      await game.keyPlay([[100, 0]]);
      assert.equal(await game.state(), 'playing');
      await game.touchPlay([[120, 0]]);
      // The click takes the mouse in and is no press. (While the pointer is locked Chromium
      // gives the page no touches.)
      await game.capture();
      assert.equal(await game.captured(), 'screen');
      await game.move(100, 0);
      await game.keyPlay([[0, 0, 1]]);
      await assertShowsDesktopFrame(game, [[320, 0], [0, 0, 1]]);
    } finally {
      await context.close();
    }
  });
});

describe('offline', () => {
  // The page's caches once there is one, of the given name when one is given.
  async function cacheNames(game, name = null) {
    await game.page.evaluate(() => navigator.serviceWorker.ready);
    const deadline = Date.now() + 10000;
    for (;;) {
      const names = await game.page.evaluate(() => caches.keys());
      if (names.length === 1 && (name === null || names[0] === name)) return names;
      if (Date.now() > deadline) throw new Error(`the caches stay ${names.join(', ')}`);
      await game.page.waitForTimeout(50);
    }
  }

  test('loaded once, the page reloads and plays level 1 with the server gone', async () => {
    const own = await startServer();
    const context = await chromium.newContext();
    try {
      const game = await GamePage.open(context, own.url);
      await cacheNames(game);
      own.server.closeAllConnections();
      await new Promise((done) => own.server.close(done));
      await context.setOffline(true);
      await game.reload();
      assert.equal(await game.state(), 'ready');
      await game.capture();
      await game.play(kFinish1);
      assert.equal(await game.stored(), levelText(2));
      await assertShowsDesktopFrame(game, kFinish1);
      const manifest = await game.page.evaluate(async () =>
        (await fetch(document.querySelector('link[rel=manifest]').href)).json());
      assert.equal(manifest.name, 'Skerrilan');
      assert.equal(manifest.display, 'standalone');
      assert.deepEqual(manifest.icons.map((i) => i.sizes), ['192x192', '512x512']);
    } finally {
      await context.close();
      own.server.close();
    }
  });

  // The build's version as its service worker names it, and the worker written anew for the files.
  const siteVersion = async (dir) =>
    (await readFile(join(dir, 'sw.js'), 'utf8')).match(/'(skerrilan-\w+)'/)[1];
  const rebuildSite = (dir) => promisify(execFile)('cmake', [
    `-DSITE=${dir}`, `-DSW_IN=${join(kSource, 'backends/web/sw.js.in')}`,
    '-P', join(kSource, 'backends/web/site_version.cmake')]);

  test('a new build gets a cache of its own and the old one is deleted', async () => {
    const dir = await mkdtemp(join(tmpdir(), 'skerrilan-site-'));
    const own = await startServer(dir);
    const context = await chromium.newContext();
    const version = () => siteVersion(dir);
    const rebuild = () => rebuildSite(dir);
    try {
      await cp(kSite, dir, { recursive: true });
      await rebuild();
      const first = await version();
      const game = await GamePage.open(context, own.url);
      assert.deepEqual(await cacheNames(game), [`${first} ${own.url}`]);

      // The same files are the same build; a changed page is a new one.
      await rebuild();
      assert.equal(await version(), first);
      const html = await readFile(join(dir, 'index.html'), 'utf8');
      await writeFile(join(dir, 'index.html'), html.replace('<title>Skerrilan</title>', '<title>Skerrilan, rebuilt</title>'));
      await rebuild();
      const second = await version();
      assert.notEqual(second, first);
      await game.reload();
      await cacheNames(game, `${second} ${own.url}`);
      await game.reload();
      assert.equal(await game.page.title(), 'Skerrilan, rebuilt', 'the new page is served');
    } finally {
      await context.close();
      own.server.close();
      await rm(dir, { recursive: true, force: true });
    }
  });

  test('two builds in folders of one origin keep their own offline copies', async () => {
    const dir = await mkdtemp(join(tmpdir(), 'skerrilan-sites-'));
    const own = await startServer(dir);
    const context = await chromium.newContext();
    const folders = ['games/skerrilan/', 'games/skerrilan-beta/'];
    const scopes = folders.map((f) => own.url + f);
    const sorted = (names) => [...names].sort();
    async function cachesAre(game, names) {
      const deadline = Date.now() + 10000;
      for (;;) {
        const now = sorted(await game.page.evaluate(() => caches.keys()));
        if (JSON.stringify(now) === JSON.stringify(sorted(names))) return;
        if (Date.now() > deadline) throw new Error(`the caches stay ${now.join(', ')}`);
        await game.page.waitForTimeout(50);
      }
    }
    try {
      const versions = [];
      for (const [i, f] of folders.entries()) {
        await cp(kSite, join(dir, f), { recursive: true });
        if (i === 1) {
          const html = await readFile(join(dir, f, 'index.html'), 'utf8');
          await writeFile(join(dir, f, 'index.html'),
                          html.replace('<title>Skerrilan</title>', '<title>Skerrilan beta</title>'));
        }
        await rebuildSite(join(dir, f));
        versions.push(await siteVersion(join(dir, f)));
      }
      assert.notEqual(versions[0], versions[1]);
      // Copies as earlier builds named them, by version alone: one of each folder's files.
      const blank = await context.newPage();
      await blank.goto(own.url + 'no-such-page');
      await blank.evaluate(async (scopes) => {
        for (const [i, scope] of scopes.entries()) {
          await (await caches.open(`skerrilan-old${i}`)).put(scope + 'index.html', new Response('old'));
        }
      }, scopes);
      await blank.close();

      const release = await GamePage.open(context, scopes[0]);
      await release.page.evaluate(() => navigator.serviceWorker.ready);
      const releaseCache = `${versions[0]} ${scopes[0]}`, betaCache = `${versions[1]} ${scopes[1]}`;
      await cachesAre(release, [releaseCache, 'skerrilan-old1']);
      const beta = await GamePage.open(context, scopes[1]);
      await beta.page.evaluate(() => navigator.serviceWorker.ready);
      await cachesAre(beta, [releaseCache, betaCache]);
      assert.equal(await beta.page.title(), 'Skerrilan beta');

      // With the server gone the release still plays from its copy.
      await beta.page.close();
      own.server.closeAllConnections();
      await new Promise((done) => own.server.close(done));
      await context.setOffline(true);
      await release.reload();
      assert.equal(await release.page.title(), 'Skerrilan');
      await release.capture();
      await release.play(kFinish1);
      assert.equal(await release.stored(), levelText(2));
    } finally {
      await context.close();
      own.server.close();
      await rm(dir, { recursive: true, force: true });
    }
  });
});

describe('./play.sh --web', () => {
  const play = join(kSource, 'play.sh');
  const kBadPorts = ['abc', '0', '65536', '99999999', '1.5', '80a', ''];
  test('refuses a port that is not a number from 1 to 65535, in one line, before building', async () => {
    for (const port of kBadPorts) {
      const error = await promisify(execFile)(play, ['--web', port]).then(() => null, (e) => e);
      assert.ok(error, `"${port}" is refused`);
      assert.equal(error.code, 2);
      assert.equal(error.stderr, `play.sh: --web takes a port number from 1 to 65535, not "${port}"\n`);
    }
  });

  test('says which options it does not use, and serves the page on the port', async () => {
    const child = spawn(play, ['--web', '8702', '--scale', '2'], { detached: true });
    let out = '', err = '';
    child.stdout.on('data', (d) => (out += d));
    child.stderr.on('data', (d) => (err += d));
    try {
      const deadline = Date.now() + 300000;
      while (!out.includes('http://localhost:8702/')) {
        if (child.exitCode !== null || Date.now() > deadline) throw new Error(`play.sh: ${out}${err}`);
        await new Promise((r) => setTimeout(r, 200));
      }
      assert.match(err, /^play\.sh: the browser game takes no options but --lan and the port; ignoring: --scale 2$/m);
      const page = await fetch('http://127.0.0.1:8702/');
      assert.equal(page.status, 200);
      assert.match(await page.text(), /<title>Skerrilan<\/title>/);
      assert.equal((await fetch('http://127.0.0.1:8702/sw.js')).status, 200);
      // Only this machine reaches it.
      for (const host of lanHosts()) {
        const refused = await fetch(`http://${host}:8702/`).then(() => null, (e) => e);
        assert.ok(refused, `not served on ${host}`);
      }
    } finally {
      process.kill(-child.pid, 'SIGTERM');
    }
  });

  test('--lan serves every interface, prints the addresses and what a LAN address lacks; ' +
       'the editor\'s links use the address it was opened from', async () => {
    const hosts = lanHosts();
    const child = spawn(play, ['--web', '--lan', '8703'], { detached: true });
    let out = '', err = '';
    child.stdout.on('data', (d) => (out += d));
    child.stderr.on('data', (d) => (err += d));
    const context = await chromium.newContext();
    try {
      const deadline = Date.now() + 300000;
      while (!/need a secure context/.test(out)) {
        if (child.exitCode !== null || Date.now() > deadline) throw new Error(`play.sh: ${out}${err}`);
        await new Promise((r) => setTimeout(r, 200));
      }
      assert.match(out, /^Skerrilan in the browser: http:\/\/localhost:8703\//m);
      assert.match(out, /plain http:\/\/ on a network address is not/);
      if (hosts.length === 0) {
        assert.match(out, /no network address but its own loopback one/);
        return;
      }
      for (const host of hosts) {
        assert.match(out, new RegExp(`^  http://${host.replace(/\./g, '\\.')}:8703/$`, 'm'));
        assert.equal((await fetch(`http://${host}:8703/`)).status, 200, host);
      }
      const at = `http://${hosts[0]}:8703/`;
      const page = await context.newPage();
      await page.goto(at + 'editor.html');
      await page.waitForFunction(() => document.body.dataset.state === 'ready');
      const box = await page.locator('#overlay').boundingBox();
      await page.click('#tool-start');
      await page.mouse.click(box.x + 100, box.y + 320);
      assert.match(await page.locator('#share').inputValue(), new RegExp(`^${at.replace(/\./g, '\\.')}#level=`));
    } finally {
      await context.close();
      process.kill(-child.pid, 'SIGTERM');
    }
  });
});
