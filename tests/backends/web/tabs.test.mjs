// The game open in several tabs of one browser: one stored progress for the origin, written only
// by tabs that played, the last save winning, and the tabs not playing following it.

import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import {
  GamePage, hide, desktopFrame, difference, kProgressName, levelText, servedPage,
} from './harness.mjs';

const served = servedPage();

// Every write of the progress, by the tab that made it (its ?tab= name), kept in the origin's
// storage beside it, so that it outlives the tabs.
function logWrites() {
  const set = Storage.prototype.setItem;
  Storage.prototype.setItem = function (name, value) {
    set.call(this, name, value);
    if (name !== 'skerrilan.progress') return;
    const log = JSON.parse(this.getItem('test.writes') || '[]');
    log.push([new URLSearchParams(location.search).get('tab'), value]);
    set.call(this, 'test.writes', JSON.stringify(log));
  };
}

// Closes the tab as the player does, the page's leaving handlers run.
async function close(game) {
  const closed = game.page.waitForEvent('close');
  await game.page.close({ runBeforeUnload: true });
  await closed;
}

// Plays level 1 to its end: level 2 is stored as it starts.
const kFinish1 = [[320, 0], [0, 0, 1], [0, 0, 1]];

// Tabs: 'won' plays level 1 through and keeps playing level 2; 'behind' starts a run on level 1
// before that and keeps playing it; 'idle' is opened and never played. Each case ends the tabs in
// the order given, by closing or by hiding them: the level stored is the one of the last playing
// tab to end, and the idle tab writes nothing.
function cases() {
  const out = [];
  const orders = (tabs) => tabs.length <= 1 ? [tabs]
    : tabs.flatMap((t, i) => orders([...tabs.slice(0, i), ...tabs.slice(i + 1)]).map((o) => [t, ...o]));
  for (const tabs of [['won', 'idle'], ['won', 'behind', 'idle']]) {
    for (const order of orders(tabs)) {
      for (const how of ['close', 'hide']) {
        const playing = order.filter((t) => t !== 'idle');
        const last = playing[playing.length - 1];
        out.push({ tabs, order, how, level: last === 'won' ? 2 : 1 });
      }
    }
  }
  return out;
}

describe('tabs', () => {
  // A best set in one tab is the best the other shows, though that one is in play on the level.
  test('a tab in play shows the best another tab has just set', async () => {
    const context = await served.chromium.newContext();
    try {
      const [playing, setter] = [await GamePage.open(context, served.url),
                                 await GamePage.open(context, served.url)];
      const score = (game) => game.page.locator('#score').textContent();
      await playing.page.bringToFront();
      await playing.page.keyboard.press('ArrowRight');
      await playing.waitForState('playing');
      assert.match(await score(playing), /Best none yet/);
      await setter.page.bringToFront();
      await setter.capture();
      await setter.play(kFinish1);
      assert.equal(await setter.stored(), levelText(2));
      await playing.page.waitForFunction(() =>
        /^Level 1\b.*Best 1\b/.test(document.getElementById('score').textContent), null,
        { timeout: 10000 });
      assert.equal(await playing.state(), 'playing');
    } finally {
      await context.close();
    }
  });

  for (const c of cases()) {
    test(`${c.tabs.length} tabs, ${c.how} ${c.order.join(', ')}: level ${c.level} stored`,
         async () => {
      const context = await served.chromium.newContext();
      try {
        await context.addInitScript(logWrites);
        const games = {};
        for (const tab of c.tabs) games[tab] = await GamePage.open(context, `${served.url}?tab=${tab}`);
        // Input goes to the tab in front, as a player's does.
        if (games.behind) {
          await games.behind.page.bringToFront();
          await games.behind.page.keyboard.press('ArrowRight');
          await games.behind.waitForState('playing');
        }
        await games.won.page.bringToFront();
        await games.won.capture();
        await games.won.play(kFinish1);
        assert.equal(await games.won.stored(), levelText(2));

        // The idle tab heard of the save and shows the level a run would start at now.
        const shown = async () => difference(await games.idle.pixels(),
                                             await desktopFrame([[], []], 2));
        for (let i = 0; i < 50 && (await shown()) !== null; ++i) await games.idle.page.waitForTimeout(20);
        assert.equal(await shown(), null, 'the idle tab shows level 2');
        assert.equal(await games.idle.state(), 'ready');

        for (const tab of c.order) {
          if (c.how === 'close') await close(games[tab]);
          else await hide(games[tab]);
        }
        const check = await context.newPage();
        await check.goto(served.url + 'no-such-page');
        const [stored, writes] = await check.evaluate((name) =>
          [localStorage.getItem(name), JSON.parse(localStorage.getItem('test.writes') || '[]')],
        kProgressName);
        assert.equal(stored, levelText(c.level));
        assert.deepEqual(writes.filter(([tab]) => tab === 'idle'), [], 'the idle tab wrote nothing');
        if (c.how === 'hide') {
          // A tab that stopped shows the stored level again when another tab saves after it.
          for (const tab of c.tabs) {
            assert.notEqual(await games[tab].state(), 'playing', tab);
          }
          assert.equal(await games.idle.state(), 'ready');
        }
      } finally {
        await context.close();
      }
    });
  }
});
