// The buttons under the page's picture and the line of clicks: each button by a mouse click and by
// a finger's tap does what its key does, no more; the counts, par and best as the game has them.

import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { GamePage, colorAt, kPhone, levelText, servedPage, storeProgress } from './harness.mjs';

const served = servedPage();
const kTools = ['undo', 'redo', 'ask-hint', 'previous', 'next', 'help'];

async function withGame(options, progress, body, query = '') {
  const context = await served.chromium.newContext(options);
  try {
    if (progress !== null) await storeProgress(context, served.url, levelText(progress));
    const game = await GamePage.open(context, served.url + query);
    await body(game);
    assert.deepEqual(game.console.filter((l) => /error|warning/i.test(l)), []);
  } finally {
    await context.close();
  }
}

const scoreOf = (game) => game.page.locator('#score').textContent();

// The buttons that can be pressed now.
function enabled(game) {
  return game.evaluate((ids) => ids.filter((id) => !document.getElementById(id).disabled), kTools);
}

// Until the line of clicks says what is wanted, and the frames after it have been drawn.
async function waitScore(game, wanted) {
  await game.page.waitForFunction((source) => new RegExp(source).test(
    document.getElementById('score').textContent), wanted.source);
  if (await game.state() === 'playing') await game.settle();
}

function blue(rgba) {
  let n = 0;
  for (let y = 0; y < 640; ++y) for (let x = 0; x < 640; ++x) n += colorAt(rgba, x, y) === 0x0000ff;
  return n;
}

// Presses of each button, by the mouse and by a finger.
const presses = {
  mouse: (game, id) => game.page.locator('#' + id).click(),
  touch: async (game, id) => {
    const box = await game.page.locator('#' + id).boundingBox();
    const x = box.x + box.width / 2, y = box.y + box.height / 2, at = Date.now() / 1000;
    await game.touch('touchStart', x, y, at);
    await game.touch('touchEnd', x, y, at + 0.05);
  },
};

describe('the buttons', () => {
  // Where the frame runs in a worker and where it runs on the page's thread.
  for (const [input, query] of [['mouse', ''], ['touch', ''], ['mouse', '?main-thread']]) {
    test(`by ${input}${query && ' with ' + query}: each does what its key does, the level ` +
         'choice clamped, the counts follow', async () => {
      await withGame(input === 'touch' ? kPhone : {}, 3, async (game) => {
        const press = (id) => presses[input](game, id);
        await waitScore(game, /^Level 3: Back door · Clicks 0 · Par 2 \(fair par 3\) · Best none yet$/);
        assert.deepEqual(await enabled(game), ['ask-hint', 'previous', 'help'],
                         'at the highest level reached, nothing to undo');

        // The level before starts the run, as Page Up would; within 1 and the highest reached.
        await press('previous');
        await waitScore(game, /^Level 2: Wall · Clicks 0 · Par 2 · Best none yet$/);
        assert.equal(await game.state(), 'playing');
        assert.equal(await game.captured(), null, 'a button takes no capture');
        await press('previous');
        await waitScore(game, /^Level 1: First line /);
        assert.deepEqual(await enabled(game), ['ask-hint', 'next', 'help']);
        await press('next');
        await press('next');
        await waitScore(game, /^Level 3: /);
        assert.ok(!(await enabled(game)).includes('next'));
        await game.page.keyboard.press('PageDown');
        await game.settle(3);
        assert.match(await scoreOf(game), /^Level 3: /, 'nor does its key go past the highest');
        await press('previous');
        await press('previous');
        await waitScore(game, /^Level 1: /);

        // A commit, then undo and redo: the picture as it was at each point, the count with it.
        const start = await game.pixels();
        if (input === 'mouse') await game.keyPlay([[10, 0, 1]]);
        else await game.touchPlay([[10, 0, 1]]);
        await waitScore(game, /Clicks 1 /);
        const one = await game.pixels();
        assert.deepEqual(await enabled(game), ['undo', 'ask-hint', 'next', 'help']);
        await press('undo');
        await waitScore(game, /Clicks 0 /);
        assert.ok(start.equals(await game.pixels()), 'undone: the level as it started');
        assert.deepEqual(await enabled(game), ['redo', 'ask-hint', 'next', 'help']);
        await press('redo');
        await waitScore(game, /Clicks 1 /);
        assert.ok(one.equals(await game.pixels()), 'made again, and the press was no commit');

        // The hint rings in blue and counts; again it goes.
        await press('ask-hint');
        await waitScore(game, / · hints used$/);
        await game.waitUntil(() => skerrilan.ask('hintUsed').then((n) => n === 1));
        await game.settle();
        assert.ok(blue(await game.pixels()) > 20, 'the hint is shown');
        await press('ask-hint');
        await game.settle(3);
        assert.ok(one.equals(await game.pixels()), 'and hidden again');

        // The rules: while they are shown only their button acts.
        await press('help');
        await game.page.waitForFunction(() => document.getElementById('undo').disabled);
        await game.settle();
        assert.deepEqual(await enabled(game), ['help']);
        assert.ok(!one.equals(await game.pixels()), 'the rules over the picture');
        await press('help');
        await game.page.waitForFunction(() => !document.getElementById('undo').disabled);
        await game.settle();
        assert.ok(one.equals(await game.pixels()), 'the picture as it was');
        assert.match(await scoreOf(game), /Clicks 1 /);
        assert.equal(await game.captured(), null);
        assert.equal(await game.state(), 'playing');
        assert.equal(await game.evaluate(() => skerrilan.path), query ? 'main' : 'worker');
      }, query);
    });
  }

  test('a shared level: no level to go to and no best; the count and the hint as on any level',
       async () => {
    // One line from (100, 100) onto an end at (300, 300).
    const level = Buffer.alloc(12 * 4);
    [1, 1, 0, 0, 0, 0, 100, 100, 1, 1, 300, 300].forEach((v, i) => level.writeInt32LE(v, i * 4));
    await withGame({}, 2, async (game) => {
      await waitScore(game, /^Clicks 0$/);
      assert.deepEqual(await enabled(game), ['ask-hint', 'help']);
      await game.page.locator('#ask-hint').click();
      await waitScore(game, /^Clicks 0 · hints used$/);
      await game.keyPlay([[10, 0, 1]]);
      await waitScore(game, /^Clicks 1 · hints used$/);
      assert.deepEqual(await enabled(game), ['undo', 'ask-hint', 'help']);
      assert.equal(await game.stored(), levelText(2), 'the level reached left as it is');
    }, '#level=' + level.toString('base64url'));
  });

  test('the best once a level is left, with hints apart; nothing on the closing word', async () => {
    await withGame({}, null, async (game) => {
      await waitScore(game, /^Level 1: First line · Clicks 0 · Par 1 · Best none yet$/);
      await game.keyPlay([[10, 0, 1], [310, 0, 1], [0, 0, 1]]);
      await waitScore(game, /^Level 2: /);
      await game.page.locator('#previous').click();
      await waitScore(game, /^Level 1: First line · Clicks 0 · Par 1 · Best 2$/);
      await game.page.locator('#ask-hint').click();
      await waitScore(game, /hints used$/);
      await game.keyPlay([[320, 0, 1], [0, 0, 1]]);
      await game.page.locator('#previous').click();
      await waitScore(game, /^Level 1: First line · Clicks 0 · Par 1 · Best 2, with hints 1$/);
    });
  });
});

test('on the closing word only the level before and the keys act, and no count is shown', async () => {
  const { readdir } = await import('node:fs/promises');
  const { join } = await import('node:path');
  const { kSource } = await import('./harness.mjs');
  const last = (await readdir(join(kSource, 'res/lvl'))).filter((n) => n.endsWith('.lvl')).length;
  await withGame({}, last + 1, async (game) => {
    await game.page.keyboard.press('ArrowRight');
    await game.page.waitForFunction(() => document.body.dataset.finished === 'yes');
    await game.settle();
    assert.equal(await game.page.locator('#score').isHidden(), true);
    assert.deepEqual(await enabled(game), ['previous', 'help']);
    const closing = await game.pixels();
    await game.page.locator('#help').click();
    await game.page.waitForFunction(() => document.getElementById('previous').disabled);
    await game.settle();
    assert.ok(!closing.equals(await game.pixels()), 'the keys over the closing word');
    await game.page.locator('#help').click();
    await game.page.waitForFunction(() => !document.getElementById('previous').disabled);
    await game.settle();
    assert.ok(closing.equals(await game.pixels()), 'and the word as it was');
    await game.page.locator('#previous').click();
    await waitScore(game, new RegExp(`^Level ${last}: `));
  });
});
