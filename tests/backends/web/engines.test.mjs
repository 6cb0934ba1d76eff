// The page and the editor in Chromium, Firefox ESR and WebKitGTK alike: the mouse (the real X
// pointer where the engine has a window), keys, progress across a reload, a shared link, the
// editor's par and offline play, each picture held to the desktop's, and the same pixels in all
// three. SKERRILAN_ENGINES=firefox,webkit picks some.

import { after, afterEach, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { cp, mkdtemp, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { promisify } from 'node:util';
import { launchEngine } from './engines.mjs';
import {
  PlayedPage, arrowPixels, circle, colorAt, desktopFrame, difference, kArrow, kSite, kSource,
  levelText, nativeSolve, parText, scriptSteps, solutionSteps, startServer,
} from './harness.mjs';

const kEngines = (process.env.SKERRILAN_ENGINES || 'chromium,firefox,webkit').split(',');
const kDarkGrey = 0x404040, kRed = 0xff0000;
const kToEnd1 = [320, 0];
const kFinish1 = [kToEnd1, [0, 0, 1], [0, 0, 1]];
const kBeforePlay = [[], []];

// One game page in an engine, played as PlayedPage plays it.
class EngineGame extends PlayedPage {
  // On fresh storage; `stored` is the progress stored before the game's page opens.
  static async open(engine, url, stored = null) {
    const origin = new URL(url).origin + '/';
    const tab = await engine.open(stored === null ? url : origin + 'no-such-page');
    const game = new EngineGame(engine, tab);
    if (stored !== null) {
      await game.evaluate(([name, v]) => localStorage.setItem(name, v), ['skerrilan.progress', stored]);
      await tab.goto(url);
    }
    await game.ready();
    return game;
  }

  constructor(engine, tab) {
    super();
    this.engine = engine;
    this.tab = tab;
  }

  get console() {
    return this.tab.console;
  }

  evaluate(fn, arg) {
    return this.tab.evaluate(fn, arg);
  }

  waitUntil(fn, arg) {
    return this.tab.waitFor(fn, arg, 30000);
  }

  key(name, shift = false) {
    return this.tab.key(name, shift);
  }

  box(selector) {
    return this.evaluate((s) => {
      const r = document.querySelector(s).getBoundingClientRect();
      return { x: r.x, y: r.y, width: r.width, height: r.height };
    }, selector);
  }

  async ready() {
    await this.tab.waitFor(() => document.body?.dataset.state !== 'loading', null, 30000);
  }

  async reload() {
    await this.tab.reload();
    await this.ready();
  }

  async capture() {
    const b = await this.box('#screen');
    await this.engine.capture(this.tab, Math.round(b.x + b.width / 2), Math.round(b.y + b.height / 2));
    await this.waitForState('playing');
    await this.settle();
  }

  async move(dx, dy) {
    await this.tab.moveBy(dx, dy);
    await this.settle();
  }

  async click() {
    await this.tab.click();
    await this.settle();
  }

  // A click on one of the buttons under the picture, by the engine's pointer.
  async press(id) {
    const b = await this.box('#' + id);
    await this.tab.moveTo(Math.round(b.x + b.width / 2), Math.round(b.y + b.height / 2));
    await this.tab.click();
  }

  score(wanted) {
    return this.waitUntil((source) => new RegExp(source).test(
      document.getElementById('score').textContent), wanted.source);
  }

  text(selector) {
    return this.evaluate((s) => document.querySelector(s).textContent, selector);
  }

  problems() {
    return this.console.filter((l) => /error|warning|pageerror/i.test(l));
  }
}

async function assertShows(game, steps, level = null, levels = null) {
  assert.equal(difference(await game.pixels(), await desktopFrame(steps, level, levels)), null,
               `${game.engine.name} shows the desktop picture`);
}

// Each engine's pictures of the same play, by name, for the comparison across engines.
const pictures = {};

// WebKitGTK's web process dies now and then on a loaded machine ("session deleted because of
// page crash or hang"), and on two busy cores its picture has come a frame late. A WebKit test that
// fails runs once more on a new session, said in the output, and fails if it fails again; Chromium
// and Firefox never run a test twice.
function engineTest(name, done, title, fn) {
  test(title, async (t) => {
    if (name !== 'webkit') return fn(t);
    try {
      return await fn(t);
    } catch (error) {
      const first = String(error?.message ?? error).split('\n')[0];
      t.diagnostic(`failed once (${first}); run again on a new session`);
      console.log(`# webkit: "${title}" failed once (${first}); run again`);
      await done();
      return fn(t);
    }
  });
}

let server, url;
before(async () => {
  ({ server } = await startServer());
  // A secure context for the service worker in every engine.
  url = `http://localhost:${server.address().port}/`;
});
after(() => server.close());

for (const name of kEngines) {
  describe(name, () => {
    let engine;
    before(async () => (engine = await launchEngine(name)));
    after(() => engine?.close());
    afterEach(() => engine.done());
    const run = (title, fn) => engineTest(name, () => engine.done(), title, fn);
    const keep = (what, rgba) => ((pictures[what] ??= {})[name] = rgba);

    run('the mouse: a capture, level 1 finished and a blocked segment on level 2', async () => {
      const game = await EngineGame.open(engine, url);
      assert.equal(await game.state(), 'ready');
      assert.match(await game.text('#hint'), /Click/);
      assert.doesNotMatch(await game.text('#hint'), /Firefox/, 'no word of steps at a ratio of 1');
      await game.capture();
      assert.equal(await game.captured(), 'screen');
      await game.play([kToEnd1]);
      assert.equal(colorAt(await game.pixels(), 300, 320), kDarkGrey, 'the segment is drawn');
      const steps = [...kFinish1];
      await game.play(kFinish1.slice(1));
      assert.equal(await game.stored(), levelText(2), 'level 2 is stored when it starts');
      steps.push([400, 0], [0, 0, 1]);
      await game.play(steps.slice(-2));
      const rgba = await game.pixels();
      assert.equal(colorAt(rgba, 200, 320), kRed, 'the blocked segment is red');
      await assertShows(game, steps);
      keep('mouse', rgba);
      assert.deepEqual(game.problems(), []);
    });

    run('keys: levels 1 and 2 by keys alone; a reload shows level 3', async () => {
      const game = await EngineGame.open(engine, url);
      const steps = [...await solutionSteps(1), ...await solutionSteps(2)];
      await game.keyPlay(steps);
      assert.equal(await game.stored(), levelText(3));
      assert.equal(await game.captured(), null, 'the mouse was never captured');
      await assertShows(game, steps);
      await game.reload();
      assert.equal(await game.state(), 'ready');
      await assertShows(game, kBeforePlay, 3);
      assert.deepEqual(game.problems(), []);
    });

    run('the buttons: the level before, undo and redo by clicks, the count under the picture',
         async () => {
      const game = await EngineGame.open(engine, url, levelText(2));
      await game.score(/^Level 2: Wall · Clicks 0 /);
      await game.press('previous');
      await game.score(/^Level 1: First line · Clicks 0 /);
      await game.waitForState('playing');
      await game.keyPlay([[10, 0, 1]]);
      await game.score(/Clicks 1 /);
      const one = await game.pixels();
      await game.press('undo');
      await game.score(/Clicks 0 /);
      await game.press('redo');
      await game.score(/Clicks 1 /);
      await game.settle();
      assert.ok(one.equals(await game.pixels()), 'made again as it was');
      assert.equal(await game.captured(), null, 'no button captures the pointer');
      keep('buttons', one);
      assert.deepEqual(game.problems(), []);
    });

    run('the editor: a level made by the pointer gets the native par; its link plays it to ' +
         'the closing word, the stored progress untouched', async () => {
      const editor = await EngineGame.open(engine, url + 'editor.html', levelText(5));
      await editor.waitUntil(() => document.body.dataset.state === 'ready');
      const stage = await editor.box('#overlay');
      const at = (x, y) => [stage.x + (x * stage.width) / 640, stage.y + (y * stage.height) / 640];
      const tool = async (which) => {
        const b = await editor.box(`#tool-${which}`);
        await editor.tab.moveTo(b.x + b.width / 2, b.y + b.height / 2);
        await editor.tab.click();
      };
      await tool('start');
      await editor.tab.moveTo(...at(100, 320));
      await editor.tab.click();
      await tool('end');
      await editor.tab.moveTo(...at(540, 320));
      await editor.tab.click();
      await tool('wall');
      await editor.tab.moveTo(...at(300, 100));
      await editor.tab.down();
      for (const y of [200, 300, 400, 540]) await editor.tab.moveTo(...at(300 + (y - 100) / 11, y));
      await editor.tab.up();
      // The solver starts on the wall's change, which comes after the X events.
      await editor.waitUntil(() => /^obstacle /m.test(tools.text(levelBytes())));
      await editor.waitUntil(() => document.body.dataset.solver === 'done' &&
                                   !/…/.test(document.getElementById('par').textContent));
      const link = await editor.evaluate(() => document.getElementById('share').value);
      assert.ok(link.startsWith(url + '#level='), link);
      const bytes = Buffer.from(link.slice(link.indexOf('=') + 1), 'base64url');
      assert.match(await readLevelText(editor), /^obstacle 300 100 40 440$/m, 'the wall as dragged');
      const exact = await nativeSolve(bytes, false), fair = await nativeSolve(bytes, true);
      assert.ok(exact && exact.par >= 2, 'the wall is in the way');
      assert.equal(await editor.text('#par'), parText(exact, fair));
      assert.deepEqual(editor.problems(), []);

      await editor.tab.goto(link);
      const game = new EngineGame(engine, editor.tab);
      await game.ready();
      await game.waitUntil(() => /Par \d/.test(document.getElementById('par').textContent));
      assert.match(await game.text('#par'), new RegExp(`Par ${exact.par}\\b`));
      await game.capture();
      const steps = scriptSteps((fair || exact).script, [100, 320]);
      await game.play(steps);
      await assertShows(game, steps, null, { 1: bytes });
      keep('shared link', await game.pixels());
      await game.tab.goto(url + 'no-such-page');
      assert.equal(await game.stored(), levelText(5), 'the stored progress is as it was');
    });

    run('offline: loaded once, the page reloads and plays with the server gone', async () => {
      const own = await startServer();
      const ownUrl = `http://localhost:${own.server.address().port}/`;
      try {
        const game = await EngineGame.open(engine, ownUrl);
        await game.waitUntil(async () => {
          await navigator.serviceWorker.ready;
          return (await caches.keys()).length === 1;
        });
        own.server.closeAllConnections();
        await new Promise((done) => own.server.close(done));
        await game.reload();
        assert.equal(await game.state(), 'ready');
        assert.ok(await game.evaluate(() => !!navigator.serviceWorker.controller),
                  'the service worker serves the page');
        await game.keyPlay(kFinish1);
        assert.equal(await game.stored(), levelText(2));
        await assertShows(game, kFinish1);
      } finally {
        own.server.close();
      }
    });

    run('two builds in folders of one origin: the second keeps the first\'s offline copy',
         async () => {
      const dir = await mkdtemp(join(tmpdir(), 'skerrilan-sites-'));
      const own = await startServer(dir);
      const origin = `http://localhost:${own.server.address().port}/`;
      try {
        for (const [folder, title] of [['a', 'Skerrilan'], ['b', 'Skerrilan beta']]) {
          await cp(kSite, join(dir, folder), { recursive: true });
          const html = await readFile(join(dir, folder, 'index.html'), 'utf8');
          await writeFile(join(dir, folder, 'index.html'),
                          html.replace('<title>Skerrilan</title>', `<title>${title}</title>`));
          await promisify(execFile)('cmake', [
            `-DSITE=${join(dir, folder)}`, `-DSW_IN=${join(kSource, 'backends/web/sw.js.in')}`,
            '-P', join(kSource, 'backends/web/site_version.cmake')]);
        }
        // In the page: whether the origin holds that many offline copies.
        const copies = async (count) => {
          await navigator.serviceWorker.ready;
          return (await caches.keys()).length === count;
        };
        const game = await EngineGame.open(engine, origin + 'a/');
        await game.waitUntil(copies, 1);
        await game.tab.goto(origin + 'b/');
        await game.ready();
        await game.waitUntil(copies, 2);
        own.server.closeAllConnections();
        await new Promise((done) => own.server.close(done));
        await game.tab.goto(origin + 'a/');
        await game.ready();
        assert.equal(await game.evaluate(() => document.title), 'Skerrilan');
        await game.keyPlay(kFinish1);
        await game.score(/^Level 2\b/);
        assert.equal(await game.stored(), levelText(2));
      } finally {
        own.server.close();
        await rm(dir, { recursive: true, force: true });
      }
    });

    run('a full storage: said, played on from memory, stored at the next save with room',
         async () => {
      const game = await EngineGame.open(engine, url);
      await game.evaluate(() => {
        const setItem = Storage.prototype.setItem;
        window.storageFull = true;
        Storage.prototype.setItem = function (name, value) {
          if (window.storageFull) {
            throw new DOMException('the quota has been exceeded', 'QuotaExceededError');
          }
          return setItem.call(this, name, value);
        };
      });
      await game.keyPlay(kFinish1);
      await game.waitUntil(() => !document.getElementById('unsaved').hidden);
      assert.match(await game.text('#unsaved'), /^Could not store the level you reached and your records \(QuotaExceededError: the quota has been exceeded\)/);
      await game.key('Escape');
      await game.waitForState('stopped');
      assert.match(await game.text('#hint'), /^Stopped; your level could not be stored/);
      await game.key('ArrowRight');
      await game.waitForState('playing');
      await game.score(/^Level 2\b/);
      await game.evaluate(() => { window.storageFull = false; });
      await game.key('Escape');
      await game.waitForState('stopped');
      await game.waitUntil(() => document.getElementById('unsaved').hidden);
      assert.match(await game.text('#hint'), /^Stopped; your level is saved/);
      assert.equal(await game.stored(), levelText(2));
    });

    run('the paths the page took for what this engine has or lacks', async (t) => {
      const game = await EngineGame.open(engine, url);
      await game.keyPlay([[10, 0]]);
      const paths = await game.evaluate(async () => {
        const worker = new Worker(URL.createObjectURL(new Blob(
          ['postMessage(typeof OffscreenCanvas === "function")'], { type: 'text/javascript' })));
        const inWorker = await new Promise((done) => (worker.onmessage = (e) => done(e.data)));
        worker.terminate();
        return {
          transfer: typeof HTMLCanvasElement.prototype.transferControlToOffscreen === 'function',
          inWorker,
          context: await skerrilan.ask('context'),
          frame: skerrilan.path,
          touch: 'ontouchstart' in window || navigator.maxTouchPoints > 0,
        };
      });
      // The picture goes to an OffscreenCanvas where the canvas can hand itself over, to the
      // canvas's own context where not; the frame runs in a worker where it can draw there, but
      // for WebKit, whose web process a drawing worker crashes now and then.
      assert.equal(paths.context, paths.transfer ? 'OffscreenCanvasRenderingContext2D'
                                                 : 'CanvasRenderingContext2D');
      assert.equal(paths.frame,
                   paths.transfer && paths.inWorker && name !== 'webkit' ? 'worker' : 'main');
      t.diagnostic(`frame in the ${paths.frame === 'worker' ? 'worker' : 'page\'s main thread'}; ` +
                   `picture drawn through ${paths.context}; OffscreenCanvas in a worker: ` +
                   `${paths.inWorker ? 'yes' : 'no'}; touch: ${name === 'chromium'
                     ? 'emulated, played in game.test.mjs'
                     : 'no emulation in this driver, the touch path is played in Chromium only'}`);
      await assertShows(game, [[10, 0]]);
    });
  });
}

// Slow and quick motion at a device pixel ratio of 2, in moves of screen pixels. The game's
// pointer goes exactly as far as the motion the engine reports. Chromium reports it exactly:
// half the screen pixels. Firefox reports whole CSS pixels per event, rounded half up, which the
// page's text tells the player. WebKitGTK's count of the X pointer's moves here depends on their
// timing (20 moves of 1 screen pixel gave 8 to 15 CSS pixels, 6 of 10 gave 20 to 30, not 30):
// only its direction is held to.
const kRatio = 2;
const kMotion = [
  { name: '20 moves of 1 right', moves: 20, by: 1, exact: 10, firefox: 20 },
  { name: '20 moves of 1 left', moves: 20, by: -1, exact: -10, firefox: 0 },
  { name: '10 moves of 3 right', moves: 10, by: 3, exact: 15, firefox: 20 },
  { name: '6 moves of 10 left', moves: 6, by: -10, exact: -30, firefox: -30 },
];
const kMoveGapMs = 150;
for (const name of kEngines) {
  describe(`${name} at a device pixel ratio of ${kRatio}`, () => {
    let engine;
    before(async () => (engine = await launchEngine(name, { ratio: kRatio })));
    after(() => engine?.close());
    afterEach(() => engine.done());
    const run = (title, fn) => engineTest(name, () => engine.done(), title, fn);

    run('slow and quick motion, and what the text says of it', async (t) => {
      const game = await EngineGame.open(engine, url);
      assert.equal(await game.evaluate(() => devicePixelRatio), kRatio);
      assert.equal((await game.box('#screen')).width, 640, 'the picture at 640 CSS pixels');
      const note = /Firefox moves the mouse in steps of 2 screen pixels, so slow moves steer unevenly; the arrow keys steer exactly\./;
      if (name === 'firefox') assert.match(await game.text('#hint'), note);
      else assert.doesNotMatch(await game.text('#hint'), /Firefox/);
      await game.capture();
      if (name === 'firefox') assert.match(await game.text('#hint'), note, 'in play as well');
      await game.evaluate(() => {
        window.skerrilanTestMotion = 0;
        document.addEventListener('mousemove', (e) => (window.skerrilanTestMotion += e.movementX));
      });
      // The first event after the capture may only tell the engine where the pointer is.
      await game.tab.moveBy(10 / kRatio, 0);
      await game.settle();
      for (const m of kMotion) {
        const [from, reportedFrom] = await game.evaluate(async () =>
          [(await skerrilan.ask('pointer'))[0], window.skerrilanTestMotion]);
        for (let i = 0; i < m.moves; ++i) {
          // Each move an event of its own, the frame after it run.
          const next = Date.now() + kMoveGapMs;
          await game.tab.moveBy(m.by / kRatio, 0);
          await game.settle(1);
          await new Promise((done) => setTimeout(done, next - Date.now()));
        }
        // Motion the engine delivers late shows on the pointer a frame after it is reported.
        const apart = () => game.evaluate(async ([f, r]) =>
          [(await skerrilan.ask('pointer'))[0] - f, window.skerrilanTestMotion - r],
        [from, reportedFrom]);
        let [moved, motion] = await apart();
        for (const end = Date.now() + 3000; moved !== motion && Date.now() < end;) {
          await game.settle(1);
          [moved, motion] = await apart();
        }
        assert.equal(moved, motion, `${m.name}: the pointer goes as far as the motion reported`);
        if (name === 'webkit') {
          t.diagnostic(`${m.name}: ${motion} reported of ${m.exact}`);
          assert.equal(Math.sign(motion), Math.sign(m.exact), `${m.name}: ${motion} of ${m.exact}`);
        } else {
          assert.equal(moved, name === 'firefox' ? m.firefox : m.exact, m.name);
        }
      }
    });
  });
}

// The arrow's layer after circles, at each ratio: nothing left outside the arrow (the Chromium
// case at every ratio is arrow.test.mjs's).
for (const name of kEngines.filter((n) => n !== 'chromium')) {
  for (const ratio of [1, 2, 3]) {
    describe(`${name}'s arrow at a device pixel ratio of ${ratio}`, () => {
      let engine;
      before(async () => (engine = await launchEngine(name, { ratio })));
      after(() => engine?.close());
      afterEach(() => engine.done());
      const run = (title, fn) => engineTest(name, () => engine.done(), title, fn);

      run('leaves nothing behind after circles', async () => {
        const game = await EngineGame.open(engine, url);
        assert.equal(await game.evaluate(() => devicePixelRatio), ratio);
        await game.capture();
        for (let round = 0; round < 3; ++round) {
          for (const [dx, dy] of circle(60, 24)) await game.move(dx, dy);
        }
        const pixels = await game.evaluate(arrowPixels, kArrow);
        assert.equal(pixels.side, 640 * ratio, 'the layer has the picture\'s device pixels');
        assert.ok(pixels.inside > 0, 'the arrow is drawn');
        assert.equal(pixels.outside, 0, 'pixels left outside the arrow');
      });
    });
  }
}

test('the 640 x 640 picture is the same in every engine', () => {
  for (const [what, byEngine] of Object.entries(pictures)) {
    const [first, ...rest] = kEngines;
    for (const other of rest) {
      assert.ok(byEngine[first] && byEngine[other], `${what}: pictures from ${first} and ${other}`);
      assert.ok(byEngine[first].equals(byEngine[other]), `${what}: ${other}'s pixels are ${first}'s`);
    }
  }
  assert.deepEqual(Object.keys(pictures).sort(), ['buttons', 'mouse', 'shared link']);
});

// The editor's level as text, as its download would give it.
function readLevelText(editor) {
  return editor.evaluate(() => tools.text(levelBytes()));
}
