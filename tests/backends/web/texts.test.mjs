// The text under the page's picture: what it says on the player's own levels, a shared level and
// the closing word, that the picture stays where it is whatever the text holds, the links between
// the game and the editor, and a refused link's reason read whole.

import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { readdir, readFile } from 'node:fs/promises';
import { join } from 'node:path';
import {
  GamePage, kPhone, kSource, levelText, servedPage, storeProgress,
} from './harness.mjs';

const kLastLevel =
  (await readdir(join(kSource, 'res/lvl'))).filter((name) => name.endsWith('.lvl')).length;
const kCode = (await readFile(join(kSource, 'res/lvl/2.lvl'))).toString('base64url');

const served = servedPage();

async function withContext(options, body) {
  const context = await served.chromium.newContext(options);
  try {
    return await body(context);
  } finally {
    await context.close();
  }
}

const hintOf = (game) => game.page.locator('#hint').textContent();

describe('what the text says', () => {
  // How a run is started with each input, and what the text then must and must not say.
  const starts = {
    mouse: (game) => game.capture(),
    keys: async (game) => {
      await game.page.keyboard.press('ArrowRight');
      await game.waitForState('playing');
    },
    touch: (game) => game.tap(),
  };
  const cases = [
    { level: 'own', input: 'mouse', says: /Esc stops and saves/, not: /saves nothing/ },
    { level: 'own', input: 'keys', says: /Esc stops and saves/, not: /saves nothing/ },
    { level: 'shared', input: 'mouse', says: /Esc stops \(a shared level saves nothing\)/,
      not: /and saves/ },
    { level: 'shared', input: 'keys', says: /Esc stops \(a shared level saves nothing\)/,
      not: /and saves/ },
    { level: 'shared', input: 'touch', says: /Drag/, not: /Esc|saves/ },
  ];
  for (const c of cases) {
    test(`${c.level} level, ${c.input}: playing, then stopped`, async () => {
      await withContext(c.input === 'touch' ? kPhone : {}, async (context) => {
        const game = await GamePage.open(context, served.url + (c.level === 'shared' ? '#level=' + kCode : ''));
        await starts[c.input](game);
        assert.match(await hintOf(game), c.says);
        assert.doesNotMatch(await hintOf(game), c.not);
        // The keys for the player's tools, and for touch the buttons that press them.
        assert.match(await hintOf(game), c.input === 'touch' ? /buttons/
                                                               : /Ctrl\+Z.*H shows a hint.*F1 or \?/);
        if (c.input === 'touch') return;
        await game.escape();
        const stopped = await hintOf(game);
        if (c.level === 'shared') assert.match(stopped, /^Stopped\. .*play the level again\.$/);
        else assert.match(stopped, /^Stopped; your level is saved\./);
        // A click plays on as well as a key.
        assert.match(stopped, c.input === 'keys' ? /arrow key or click the picture/ : /Click the picture/);
      });
    });
  }

  // On the closing word R has no level to start again: only Page Up and Escape act.
  const closing = [
    { input: 'mouse', says: /Page Up plays the last level again; Esc stops/ },
    { input: 'keys', says: /Page Up plays the last level again; Esc stops/ },
    { input: 'touch', says: /next run starts at level 1/ },
  ];
  for (const c of closing) {
    test(`the closing word, ${c.input}: only the keys that act there`, async () => {
      await withContext(c.input === 'touch' ? kPhone : {}, async (context) => {
        await storeProgress(context, served.url, levelText(kLastLevel + 1));
        const game = await GamePage.open(context, served.url);
        await starts[c.input](game);
        await game.page.waitForFunction(() => document.body.dataset.finished === 'yes');
        const hint = await hintOf(game);
        assert.match(hint, c.says);
        assert.doesNotMatch(hint, /\bR\b|Arrows|Space|Enter|Drag|tap to set/);
        if (c.input === 'touch') {
          assert.doesNotMatch(hint, /Esc|Page/);
          return;
        }
        assert.match(hint, /F1 or \? shows the keys/);
        // What it names acts: Page Up plays the last level.
        await game.page.keyboard.press('PageUp');
        await game.page.waitForFunction(() => document.body.dataset.finished === 'no');
        assert.match(await hintOf(game), /R starts the level again/);
      });
    });
  }
});

describe('the picture stays in place', () => {
  const screens = [
    { name: 'a desktop', options: {} },
    { name: 'a phone', options: kPhone },
    { name: 'a small phone', options: { ...kPhone, viewport: { width: 320, height: 568 } } },
  ];
  for (const screen of screens) {
    test(`${screen.name}: the own and the shared level's page, before and in play`, async () => {
      await withContext(screen.options, async (context) => {
        const own = await GamePage.open(context, served.url);
        const where = await own.shown();
        const shared = await GamePage.open(context, served.url + '#level=' + kCode);
        await shared.page.waitForFunction(() => /Par \d/.test(document.getElementById('par').textContent));
        assert.deepEqual(await shared.shown(), where, 'with the shared level\'s line');
        // In play the text changes; where the pointer cannot be captured the page says so.
        if (screen.options.hasTouch) await shared.tap();
        else await shared.capture();
        assert.deepEqual(await shared.shown(), where, 'in play');
        await shared.page.evaluate(() => document.dispatchEvent(new Event('pointerlockerror')));
        assert.match(await hintOf(shared), /would not capture the pointer/);
        assert.deepEqual(await shared.shown(), where, 'with the capture refused');
      });
    });
  }
});

describe('on a phone', () => {
  test('the picture is at the top, and the clicks\' line breaks only between its parts', async () => {
    await withContext(kPhone, async (context) => {
      const game = await GamePage.open(context, served.url);
      assert.ok((await game.shown()).y <= 8, `no band above the picture: ${(await game.shown()).y}`);
      await game.tap();
      await game.page.tap('#ask-hint');
      await game.page.waitForFunction(() =>
        / · hints used$/.test(document.getElementById('score').textContent));
      const parts = await game.page.$$eval('#score span', (spans) =>
        spans.map((span) => [span.textContent, span.getClientRects().length]));
      assert.ok(parts.length >= 3, JSON.stringify(parts));
      for (const [text, lines] of parts) assert.equal(lines, 1, `${text} on one line`);
      assert.match(parts[parts.length - 1][0], /^Best .* · hints used$/, 'never alone');
      const [line, text] = await Promise.all([
        game.page.locator('#score').boundingBox(), game.page.locator('#text').boundingBox()]);
      assert.ok(line.y >= text.y && line.y + line.height <= text.y + text.height);
    });
  });
});

describe('links', () => {
  test('the game and the editor describe themselves to a search', async () => {
    await withContext({}, async (context) => {
      const page = await context.newPage();
      for (const [path, says] of [['', /puzzle game/], ['editor.html', /level editor/]]) {
        await page.goto(served.url + path);
        const description = await page.locator('meta[name=description]').getAttribute('content');
        assert.match(description, says);
      }
    });
  });


  test('the game leads to the editor, a shared level to itself in the editor, and back', async () => {
    await withContext({}, async (context) => {
      const game = await GamePage.open(context, served.url);
      const link = game.page.locator('#editor');
      assert.equal(await link.getAttribute('href'), 'editor.html');
      await link.click();
      await game.page.waitForFunction(() => document.body.dataset.state === 'ready');
      assert.equal(game.page.url(), served.url + 'editor.html');
      await game.page.locator('#game').click();
      await game.page.waitForURL(served.url);

      const shared = await GamePage.open(context, served.url + '#level=' + kCode);
      const edit = shared.page.locator('#editor');
      assert.match(await edit.textContent(), /in the level editor/);
      await edit.click();
      await shared.page.waitForFunction(() => document.body.dataset.state === 'ready');
      assert.match(await shared.page.locator('#status').textContent(), /Opened the link/);
    });
  });

  test('a refused link\'s reason is read from its first line to its last, on a phone', async () => {
    await withContext({ ...kPhone, viewport: { width: 320, height: 568 } }, async (context) => {
      const game = await GamePage.open(context, served.url + '#level=AQAA$AAA');
      assert.equal(await game.state(), 'badlink');
      // However long the reason: the page's own handler given one of 40 lines.
      const long = Array.from({ length: 40 }, (_, i) => `line ${i + 1} of the reason`).join(' ');
      await game.page.evaluate((text) => gameSays.onBadLink(text), long);
      const hint = game.page.locator('#hint');
      assert.match(await hint.textContent(), /line 40 of the reason$/);
      const box = await hint.boundingBox();
      assert.ok(box.height > 16 * 20, `many lines: ${box.height} px`);
      for (const block of ['start', 'end']) {
        const edge = await hint.evaluate((e, b) => {
          e.scrollIntoView({ block: b });
          const r = e.getBoundingClientRect();
          return b === 'start' ? r.top : innerHeight - r.bottom;
        }, block);
        assert.ok(edge >= 0, `its ${block} can be scrolled to (${edge})`);
      }
      assert.equal(await game.page.locator('#editor').getAttribute('href'), './');
    });
  });
});
