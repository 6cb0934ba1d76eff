// The level editor and shared levels in Debian's headless Chromium: a level made by mouse, held
// to the native solver and the desktop's pictures; bad links; the solver in WebAssembly against
// the native one on every shipped level.

import { after, before, beforeEach, afterEach, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { mkdtemp, readdir, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { promisify } from 'node:util';
import {
  GamePage, desktopFrame, difference, kLevelTool, kSource, launch, levelText, nativeSolve,
  nodeLevelTools, parText, scriptSteps, startServer, storeProgress,
} from './harness.mjs';

const run = promisify(execFile);

let server, url, chromium, work;
before(async () => {
  ({ server, url } = await startServer());
  chromium = await launch();
  work = await mkdtemp(join(tmpdir(), 'skerrilan-editor-'));
});
after(async () => {
  await chromium.close();
  server.close();
  await rm(work, { recursive: true, force: true });
});

let context;
beforeEach(async () => (context = await chromium.newContext()));
afterEach(() => context.close());

class EditorPage {
  static async open(hash = '') {
    const page = await context.newPage();
    const editor = new EditorPage(page);
    await page.goto(url + 'editor.html' + hash);
    await page.waitForFunction(() => document.body.dataset.state === 'ready');
    editor.box = await page.locator('#overlay').boundingBox();
    return editor;
  }

  constructor(page) {
    this.page = page;
    this.console = [];
    page.on('console', (m) => this.console.push(m.text()));
    page.on('pageerror', (e) => this.console.push(`pageerror: ${e.message}`));
  }

  // Game pixels to the page's.
  at(x, y) {
    return [this.box.x + x * this.box.width / 640, this.box.y + y * this.box.height / 640];
  }

  async click(tool, x, y) {
    await this.page.click(`#tool-${tool}`);
    await this.page.mouse.click(...this.at(x, y));
  }

  async drag(tool, [x0, y0], [x1, y1]) {
    await this.page.click(`#tool-${tool}`);
    await this.page.mouse.move(...this.at(x0, y0));
    await this.page.mouse.down();
    await this.page.mouse.move(...this.at(x1, y1), { steps: 5 });
    await this.page.mouse.up();
  }

  async solved() {
    await this.page.waitForFunction(() => document.body.dataset.solver === 'done', null,
                                    { timeout: 120000 });
    return this.page.locator('#par').textContent();
  }

  text(selector) {
    return this.page.locator(selector).textContent();
  }

  async download(button) {
    const [file] = await Promise.all([this.page.waitForEvent('download'), this.page.click(button)]);
    return readFile(await file.path());
  }

  // The level tools module on this page, as the editor uses it.
  evaluate(fn, arg) {
    return this.page.evaluate(fn, arg);
  }
}

describe('making a level', () => {
  test('a level made from empty by mouse: the native par, its text, its link played to the ' +
       'closing word as on the desktop, the stored progress untouched', async () => {
    await storeProgress(context, url, levelText(5));
    const editor = await EditorPage.open();
    await editor.click('start', 100, 320);
    await editor.click('end', 540, 320);
    await editor.drag('wall', [300, 100], [340, 540]);
    const par = await editor.solved();

    const bytes = await editor.download('#download-lvl');
    const exact = await nativeSolve(bytes, false), fair = await nativeSolve(bytes, true);
    assert.ok(exact, 'the native solver solves the level');
    assert.equal(par, parText(exact, fair), 'the par shown is the native solver\'s');
    assert.ok(exact.par >= 2, 'the wall is in the way');

    const text = await editor.download('#download-txt');
    await writeFile(join(work, 'made.txt'), text);
    await run(kLevelTool, ['compile', join(work, 'made.txt'), '-o', join(work, 'made.lvl')]);
    assert.deepEqual(await readFile(join(work, 'made.lvl')), bytes, 'the text compiles to the bytes');

    const link = await editor.page.locator('#share').inputValue();
    assert.equal(link, url + '#level=' + bytes.toString('base64url'));
    assert.deepEqual(editor.console.filter((l) => /error/i.test(l)), []);

    const game = await GamePage.open(context, link);
    await game.page.waitForFunction(() => /Par \d/.test(document.getElementById('par').textContent));
    assert.match(await game.page.locator('#par').textContent(), new RegExp(`Par ${exact.par}\\b`));
    await game.capture();
    const steps = scriptSteps((fair || exact).script, [100, 320]);
    await game.play(steps);
    const shown = difference(await game.pixels(), await desktopFrame(steps, null, { 1: bytes }));
    assert.equal(shown, null, 'the closing word, as the desktop shows it');
    await game.escape();
    await game.page.goto(url + 'no-such-page');
    assert.equal(await game.stored(), levelText(5), 'the stored progress is as it was');
    assert.deepEqual(game.console.filter((l) => /error/i.test(l)), []);
  });

  test('undo, redo, delete, snap and factors', async () => {
    const editor = await EditorPage.open();
    await editor.page.selectOption('#snap', '20');
    await editor.click('start', 107, 113);
    assert.equal(await editor.text('#selection'), 'Start 1 at (100, 120)', 'snapped to 20 px');
    await editor.page.fill('#fx', '-1');
    await editor.page.locator('#fx').dispatchEvent('change');
    await editor.click('end', 300, 300);
    await editor.click('select', 101, 119);
    assert.equal(await editor.text('#selection'), 'Start 1 at (100, 120)');
    assert.equal(await editor.page.locator('#fx').inputValue(), '-1');
    await editor.page.mouse.down();
    await editor.page.mouse.move(...editor.at(201, 139), { steps: 3 });
    await editor.page.mouse.up();
    assert.equal(await editor.text('#selection'), 'Start 1 at (200, 140)', 'moved by a drag');
    await editor.page.keyboard.press('Delete');
    const made = async () => (await editor.download('#download-txt')).toString();
    assert.doesNotMatch(await made(), /^start/m, 'deleted');
    await editor.page.click('#undo');
    assert.match(await made(), /^start 200 140 -1 1$/m, 'the delete undone');
    await editor.page.click('#undo');
    assert.match(await made(), /^start 100 120 -1 1$/m, 'the move undone');
    await editor.page.keyboard.press('Control+y');
    assert.match(await made(), /^start 200 140 -1 1$/m, 'the move redone');
    assert.match(await made(), /^end 300 300$/m);
  });

  test('Generate level: the native tool\'s level for the seed, lines and par asked, opened, solved ' +
       'and shared; a second press ends the first run; a request not met says why', async () => {
    const editor = await EditorPage.open();
    assert.match(await editor.page.locator('#seed').inputValue(), /^\d+$/, 'a seed to start from');
    // A slow request first, then the one wanted while it runs.
    await editor.page.fill('#seed', '5');
    await editor.page.selectOption('#lines', '1');
    await editor.page.selectOption('#aim', 'par 7-9');
    await editor.page.click('#generate');
    assert.equal(await editor.page.evaluate(() => document.body.dataset.generator), 'running');
    await editor.page.fill('#seed', '2');
    await editor.page.selectOption('#lines', '2');
    await editor.page.selectOption('#aim', 'par 3-5');
    await editor.page.click('#tool-end');
    await editor.page.click('#generate');
    await editor.page.waitForFunction(() => document.body.dataset.generator === 'done', null,
                                      { timeout: 120000 });
    const par = await editor.solved();

    const out = join(work, 'seed-2');
    await run(kLevelTool, ['generate', '--seed', '2', '--lines', '2', '--par', '3-5', '-o', out]);
    const native = await readFile(out + '.lvl');
    const bytes = await editor.download('#download-lvl');
    assert.deepEqual(bytes, native, 'the bytes of skerrilan-level generate');
    const exact = await nativeSolve(bytes, false), fair = await nativeSolve(bytes, true);
    assert.equal(par, parText(exact, fair));
    const text = (await readFile(out + '.txt', 'utf8')).split('\n')[0];
    assert.equal(await editor.text('#status'),
                 `Made from seed 2: par ${exact.par}, fair par ${fair.par}, ` +
                 `difficulty ${/difficulty ([\d.]+)$/.exec(text)[1]}. ` +
                 'The seed box holds the next seed, 3.');
    assert.equal(await editor.page.locator('#name').inputValue(), 'seed-2');
    assert.equal(await editor.page.locator('#seed').inputValue(), '3', 'on to the next seed');
    const pressed = await editor.page.$$eval('[data-tool]', (bs) =>
      bs.filter((b) => b.getAttribute('aria-pressed') === 'true').map((b) => b.dataset.tool));
    assert.deepEqual(pressed, ['select'], 'the new level is looked at, not added to');
    await editor.page.click('#share-button');
    assert.equal(await editor.page.locator('#share').inputValue(),
                 url + '#level=' + bytes.toString('base64url'));
    // Undo goes back to the empty level the editor opened with.
    await editor.page.click('#undo');
    assert.equal((await editor.download('#download-lvl')).length, 24);

    // A difficulty asked: the level tool's with --difficulty.
    await editor.page.fill('#seed', '6');
    await editor.page.selectOption('#aim', 'difficulty 80-120');
    await editor.page.click('#generate');
    await editor.page.waitForFunction(() => document.body.dataset.generator === 'done', null,
                                      { timeout: 120000 });
    await run(kLevelTool, ['generate', '--seed', '6', '--lines', '2', '--difficulty', '8-12',
                           '-o', out]);
    assert.deepEqual(await editor.download('#download-lvl'), await readFile(out + '.lvl'));

    await editor.page.fill('#seed', 'x1');
    await editor.page.click('#generate');
    await editor.page.waitForFunction(() => document.body.dataset.generator === 'failed');
    assert.equal(await editor.text('#status'),
                 'No level: the seed is a whole number from 0 to 18446744073709551615, not \'x1\'.');
    assert.deepEqual(editor.console.filter((l) => /error/i.test(l)), []);
  });

  // What the level has that no solution gets past: a line that can reach no end, named with the
  // reason; else what the search covered, and the bounds only where it stopped at one.
  test('a level without a solution says why', async () => {
    const editor = await EditorPage.open();
    const factors = async (x, y, fx, fy) => {
      for (const [axis, value] of [['#fx', fx], ['#fy', fy]]) {
        await editor.click('select', x, y);
        await editor.page.fill(axis, String(value));
        await editor.page.locator(axis).dispatchEvent('change');
      }
    };
    await editor.click('start', 100, 100);
    assert.equal(await editor.solved(), 'No solution: the level has no end');
    await editor.click('end', 500, 500);
    await factors(100, 100, 0, 0);
    assert.equal(await editor.solved(), 'No solution: line 1 cannot reach any end');
    assert.equal(await editor.text('#solver'),
                 'Line 1: it never moves (factors 0, 0), and no end is within 10 px of its start.');
    await editor.click('start', 100, 300);
    await factors(100, 300, 2, 0);
    assert.equal(await editor.solved(), 'No solution: lines 1 and 2 cannot reach any end');
    assert.match(await editor.text('#solver'), /^Line 1: .* Line 2: it moves only across \(factor 0 up and down\), and no end is within 10 px of its row, y 300\.$/);

  });

  test('a search that covered every position names no bounds it did not reach', async () => {
    // Only a vertical slip through the box's lid gets out, which the fair search does not take.
    const box = 'start 320 320 1 1\nend 100 100\nobstacle 250 250 140 20\n' +
                'obstacle 250 370 140 20\nobstacle 250 250 20 140\nobstacle 370 250 20 140\n';
    const compiled = (await nodeLevelTools()).compile(box, 'box.txt');
    assert.ok(compiled.ok, compiled.problem);
    const editor = await EditorPage.open('#level=' + Buffer.from(compiled.bytes).toString('base64url'));
    assert.match(await editor.solved(), /^Par \d+, no fair solution, /);
    assert.match(await editor.text('#solver'),
                 /^no solution: every reachable position was searched \(\d+ candidate positions, grid 20\)$/);
  });

  test('a finger places a start and draws a wall, as the mouse does', async () => {
    await context.close();
    context = await chromium.browser.newContext({ viewport: { width: 800, height: 1200 },
                                                  isMobile: true, hasTouch: true });
    const editor = await EditorPage.open();
    const cdp = await context.newCDPSession(editor.page);
    const touch = async (type, points) => cdp.send('Input.dispatchTouchEvent', {
      type, touchPoints: points.map(([x, y]) => {
        const [px, py] = editor.at(x, y);
        return { x: px, y: py };
      }),
    });
    await editor.page.tap('#tool-start');
    await touch('touchStart', [[200, 200]]);
    await touch('touchEnd', []);
    await editor.page.tap('#tool-wall');
    await touch('touchStart', [[300, 100]]);
    await touch('touchMove', [[320, 300]]);
    await touch('touchMove', [[340, 500]]);
    await touch('touchEnd', []);
    const text = (await editor.download('#download-txt')).toString();
    assert.match(text, /^start 200 200 1 1$/m);
    assert.match(text, /^obstacle 300 100 40 400$/m);
  });

  test('on a phone a line\'s label is as large as at full size', async () => {
    await context.close();
    context = await chromium.browser.newContext({ viewport: { width: 390, height: 844 },
                                                  isMobile: true, hasTouch: true });
    const editor = await EditorPage.open();
    await editor.page.tap('#tool-start');
    await editor.page.touchscreen.tap(...editor.at(200, 200));
    await editor.page.waitForFunction(() => /^Start 1/.test(document.getElementById('selection').textContent) ||
                                            document.body.dataset.solver !== undefined);
    const shown = await editor.page.evaluate(() => {
      const overlay = document.getElementById('overlay');
      const px = Number(/(\d+)px/.exec(overlay.getContext('2d').font)[1]);
      return px * overlay.getBoundingClientRect().width / overlay.width;
    });
    assert.ok(editor.box.width < 400, `the picture is shown ${editor.box.width} px wide`);
    assert.ok(shown >= 11.5 && shown <= 12.5, `the label is ${shown} CSS pixels high`);
  });

  test('the level tool\'s warnings, one a line', async () => {
    const editor = await EditorPage.open();
    await editor.page.selectOption('#snap', '0');
    await editor.click('start', 100, 100);
    await editor.click('end', 300, 300);
    await editor.click('end', 320, 300);
    // An end outside the picture cannot be placed there: it is dragged out.
    await editor.click('end', 630, 500);
    await editor.click('select', 630, 500);
    await editor.page.mouse.down();
    await editor.page.mouse.move(...editor.at(650, 500), { steps: 2 });
    await editor.page.mouse.up();
    const shown = await editor.page.locator('#problems li.warning').allTextContents();
    assert.equal(shown.length, 2, shown.join('\n'));
    assert.match(shown[0], /^end 3 at \(650, 500\) is outside the window$/);
    assert.match(shown[1], /^ends 1 and 2 are 20 px apart/);
  });

  test('a .txt and a .lvl opened, a broken one refused with the reason', async () => {
    const editor = await EditorPage.open();
    // The file is read after the input's change: the status line says when it has been.
    const statusAfter = async (act) => {
      await editor.page.evaluate(() => (document.getElementById('status').textContent = ''));
      await act();
      await editor.page.waitForFunction(() => document.getElementById('status').textContent);
      return editor.text('#status');
    };
    const open = (name, data) => statusAfter(() => editor.page.setInputFiles('#open', {
      name, mimeType: 'application/octet-stream', buffer: Buffer.from(data),
    }));
    assert.match(await open('two.txt', await readFile(join(kSource, 'res/lvl/2.txt'))),
                 /Opened two.txt/);
    assert.deepEqual(await editor.download('#download-lvl'),
                     await readFile(join(kSource, 'res/lvl/2.lvl')));
    assert.match(await open('bad.txt', 'start 1 2 3\n'), /bad.txt:1: /);
    assert.match(await open('short.lvl', Buffer.alloc(10)), /short.lvl is not a level: /);
    assert.deepEqual(await editor.download('#download-lvl'),
                     await readFile(join(kSource, 'res/lvl/2.lvl')), 'the level open stays');
    // Inert and negative counts and bytes after the records come back as they were.
    const oddText = 'counts -2 1 0 3 0 0\nend 320 320\ntrailing 00 ff\n';
    assert.match(await open('odd.txt', oddText), /Opened odd.txt/);
    assert.equal((await editor.download('#download-txt')).toString().replace(/^#.*\n/gm, ''),
                 oddText);
    // Dropped on the page, as from a file manager.
    const dropped = await readFile(join(kSource, 'res/lvl/3.lvl'));
    const transfer = await editor.page.evaluateHandle((data) => {
      const t = new DataTransfer();
      t.items.add(new File([Uint8Array.from(data)], '3.lvl'));
      return t;
    }, [...dropped]);
    assert.match(await statusAfter(() => editor.page.dispatchEvent('#stage', 'drop',
                                                                   { dataTransfer: transfer })),
                 /Opened 3.lvl/);
    assert.deepEqual(await editor.download('#download-lvl'), dropped);
    const code = (await readFile(join(kSource, 'res/lvl/5.lvl'))).toString('base64url');
    const linked = await EditorPage.open('#level=' + code);
    assert.deepEqual(await linked.download('#download-lvl'),
                     await readFile(join(kSource, 'res/lvl/5.lvl')), 'editor.html#level=CODE');
  });
});

describe('names and what is offered', () => {
  test('downloads are named after the file opened, the link, or the name typed', async () => {
    const editor = await EditorPage.open();
    // Chromium holds back a page's downloads after about ten: one each where one tells.
    const names = async (buttons = ['#download-lvl', '#download-txt']) => {
      const got = [];
      for (const button of buttons) {
        const [file] = await Promise.all([editor.page.waitForEvent('download'),
                                          editor.page.click(button)]);
        got.push(file.suggestedFilename());
      }
      return got;
    };
    await editor.click('start', 100, 320);
    assert.deepEqual(await names(), ['level.lvl', 'level.txt'], 'a new level');
    await editor.page.setInputFiles('#open', { name: 'Wall Two.txt', mimeType: 'text/plain',
                                               buffer: await readFile(join(kSource, 'res/lvl/2.txt')) });
    assert.deepEqual(await names(), ['Wall Two.lvl', 'Wall Two.txt'], 'the file opened');
    const typed = [['my level', 'my level'], ['a/b:c?', 'a-b-c-'], ['  ', 'level'], ['..x', 'x']];
    for (const [word, name] of typed) {
      await editor.page.fill('#name', word);
      assert.deepEqual(await names(['#download-lvl']), [`${name}.lvl`], `typed "${word}"`);
    }
    const linked = await EditorPage.open('#level=' + (await readFile(join(kSource, 'res/lvl/5.lvl'))).toString('base64url'));
    assert.equal(await linked.page.locator('#name').inputValue(), 'shared-level');
  });

  // Nothing to play has no par and is not offered to share or play.
  const nothing = [
    { name: 'the empty level', hash: '', status: /^$/ },
    { name: 'a refused link', hash: '#level=AQAA$AAA', status: /^The link holds no level: / },
    { name: 'a link to a level without a line',
      hash: '#level=' + Buffer.alloc(24).toString('base64url'), status: /^Opened the link/ },
  ];
  for (const c of nothing) {
    test(`${c.name}: no par, no share`, async () => {
      const editor = await EditorPage.open(c.hash);
      assert.match(await editor.text('#status'), c.status);
      assert.equal(await editor.text('#par'), 'No level yet: place a start and an end.');
      assert.equal(await editor.page.locator('#share-button').isDisabled(), true);
      assert.equal(await editor.page.locator('#play').getAttribute('aria-disabled'), 'true');
      assert.equal(await editor.page.locator('a button, a input, a a').count(), 0,
                   'nothing that acts sits inside a link');
      assert.equal(await editor.page.locator('#play').getAttribute('href'), null);
      await editor.page.waitForTimeout(300);
      assert.doesNotMatch(await editor.text('#par'), /Par/);
      // A start makes it a level: solved and offered.
      await editor.click('start', 100, 320);
      await editor.click('end', 400, 320);
      assert.match(await editor.solved(), /^Par 1\b/);
      assert.equal(await editor.page.locator('#share-button').isDisabled(), false);
    });
  }
});

describe('bad links', () => {
  const header = (counts) => {
    const b = Buffer.alloc(24);
    counts.forEach((v, i) => b.writeInt32LE(v, i * 4));
    return b.toString('base64url');
  };
  const cases = [
    { name: 'nothing after the key', code: '' },
    { name: 'a character outside base64url', code: 'AQAA$AAA' },
    { name: 'standard base64 padding', code: header([0, 0, 0, 0, 0, 0]) + '==' },
    { name: 'shorter than the six counts', code: 'AQAAAAEAAAA' },
    { name: 'counts that need more records than there are', code: header([1, 1, 0, 0, 0, 0]) },
    { name: 'markup', code: '<img src=x onerror="document.title=1">' },
  ];
  for (const c of cases) {
    test(c.name, async () => {
      const game = await GamePage.open(context, url + '#level=' + c.code);
      assert.equal(await game.state(), 'badlink');
      const hint = game.page.locator('#hint');
      assert.match(await hint.textContent(), /^This link holds no level: \S/);
      assert.equal(await hint.locator('*').count(), 0, 'the message is text');
      assert.equal(await game.page.locator('#par').isHidden(), true, 'no par for no level');
      await game.page.mouse.click(300, 300);
      assert.equal(await game.state(), 'badlink', 'a click plays nothing');
      await game.page.goto(url + 'no-such-page');
      assert.equal(await game.stored(), null, 'nothing is stored');
      assert.deepEqual(game.console.filter((l) => /pageerror|uncaught/i.test(l)), []);
    });
  }
});

// 1.32 M characters once overflowed the module's stack on their way in: the editor stayed on
// "Loading" and the game page's par never came.
test('a link longer than the largest level\'s code: the game page and the editor say why',
     async () => {
  const code = 'A'.repeat(1_320_000);
  const why = /the level code is 1320000 characters long, more than the 349526 of the largest/;
  const game = await GamePage.open(context, url + '#level=' + code);
  assert.equal(await game.state(), 'badlink');
  assert.match(await game.page.locator('#hint').textContent(), why);
  await game.page.waitForFunction(() => document.getElementById('par').hidden);
  const editor = await EditorPage.open('#level=' + code);
  assert.match(await editor.text('#status'), /^The link holds no level: /);
  assert.match(await editor.text('#status'), why);
  assert.deepEqual(editor.console.filter((l) => /error/i.test(l)), []);
});

test('the solver in WebAssembly writes the native solution file for every shipped level',
     async () => {
  const editor = await EditorPage.open();
  const names = (await readdir(join(kSource, 'res/lvl'))).filter((n) => n.endsWith('.lvl'));
  for (const name of names.sort((a, b) => parseInt(a) - parseInt(b))) {
    const bytes = await readFile(join(kSource, 'res/lvl', name));
    for (const fair of [false, true]) {
      const web = await editor.evaluate(async ([data, f]) => {
        const tools = await loadLevelTools();
        return tools.solve(Uint8Array.from(data), f);
      }, [[...bytes], fair]);
      const native = await nativeSolve(bytes, fair);
      assert.equal(web.found, native !== null, `${name} solved in both or neither`);
      if (native) assert.equal(web.script, native.script, `${name}${fair ? ' fair' : ''}`);
    }
  }
});
