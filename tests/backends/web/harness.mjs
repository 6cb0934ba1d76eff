// The page served from the build and Debian's Chromium driven through playwright-core, and the
// desktop's picture for the same input from the native build's skerrilan-frame. Each test gets a
// context of its own, which starts with empty storage.

import { chromium } from 'playwright-core';
import { after, before } from 'node:test';
import { execFile } from 'node:child_process';
import { copyFile, mkdir, mkdtemp, readdir, readFile, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';
import { promisify } from 'node:util';
import { serve } from '../../../backends/web/serve.mjs';

const kHere = dirname(fileURLToPath(import.meta.url));
export const kSource = resolve(kHere, '../../..');
export const kSite = resolve(process.env.SKERRILAN_SITE || join(kSource, 'build/web/site'));
export const kFrameTool = resolve(
  process.env.SKERRILAN_FRAME_TOOL || join(kSource, 'build/web-host/tools/skerrilan-frame'));
export const kLevelTool = resolve(
  process.env.SKERRILAN_LEVEL_TOOL || join(kSource, 'build/web-host/tools/skerrilan-level'));
export const kDailyTool = resolve(
  process.env.SKERRILAN_DAILY_TOOL || join(kSource, 'build/web-host/tools/skerrilan-daily'));
export const kChromium = process.env.CHROMIUM || '/usr/bin/chromium';

// The page's level tools (level_tools.js over the built module), loaded in Node.
export async function nodeLevelTools() {
  const require = createRequire(import.meta.url);
  const { LevelTools } = require(join(kSource, 'backends/web/level_tools.js'));
  // Given the module's bytes: Node's fetch takes no file path.
  const wasmBinary = await readFile(join(kSite, 'level-tools.wasm'));
  return LevelTools(await require(join(kSite, 'level-tools.js'))({ wasmBinary }));
}
export const kSize = 640;

// Without the networking switches Chromium keeps reaching out to hosts this machine cannot reach.
const kArgs = [
  '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync',
];

export async function startServer(dir = kSite) {
  const server = await serve(dir, 0);
  return { server, url: `http://127.0.0.1:${server.address().port}/` };
}

// The served page and Chromium for a test file's tests: started before them, stopped after.
// Its url and chromium are there once the tests run.
export function servedPage() {
  const served = {};
  before(async () => {
    Object.assign(served, await startServer());
    served.chromium = await launch();
  });
  after(async () => {
    await served.chromium.close();
    served.server.close();
  });
  return served;
}

// Room for the pointer's real position to wander as far as the picture is wide either way from
// the middle, where the capturing click lands.
const kViewport = { width: 1400, height: 1400 };

// Chromium as playwright-core starts it: on a fresh profile directory of its own, removed at close.
export async function launch() {
  const browser = await chromium.launch({ executablePath: kChromium, headless: true, args: kArgs });
  return {
    browser,
    newContext: (options = {}) => browser.newContext({ viewport: kViewport, ...options }),
    close: () => browser.close(),
  };
}

// Touch screens as phones and tablets report them: no mouse, no hover.
export const kPhone = { viewport: { width: 390, height: 844 }, isMobile: true, hasTouch: true };
export const kTabletPortrait = { viewport: { width: 768, height: 1024 }, isMobile: true, hasTouch: true };
export const kTabletLandscape = { viewport: { width: 1024, height: 768 }, isMobile: true, hasTouch: true };

// The page's tap: shorter travel and time than these is a press (page_input.h).
const kTapTravel = 6, kTapMs = 300;

export const kProgressName = 'skerrilan.progress';

// The stored progress as the page keeps it, set before the game's page is opened (from a page of
// the same origin without the game, which would store its own on leaving).
export async function storeProgress(context, url, value) {
  const page = await context.newPage();
  await page.goto(url + 'no-such-page');
  await page.evaluate(([name, v]) => {
    if (v === null) localStorage.removeItem(name);
    else localStorage.setItem(name, v);
  }, [kProgressName, value]);
  await page.close();
}

export function levelText(level) {
  const b = Buffer.alloc(4);
  b.writeInt32LE(level);
  return b.toString('hex');
}

// What a game page is in any engine: its state, its frames and pixels, and frames of steps
// played by pointer or keys. A subclass gives evaluate(fn, arg), waitUntil(fn, arg), move(dx, dy),
// click() and key(name, shift).
export class PlayedPage {
  state() {
    return this.evaluate(() => document.body.dataset.state);
  }

  async waitForState(accept, timeout = 10000) {
    const deadline = Date.now() + timeout;
    for (;;) {
      const s = await this.state();
      if (typeof accept === 'function' ? accept(s) : s === accept) return s;
      if (Date.now() > deadline) throw new Error(`page state stays ${s}`);
      await new Promise((done) => setTimeout(done, 20));
    }
  }

  captured() {
    return this.evaluate(() => document.pointerLockElement?.id ?? null);
  }

  frames() {
    return this.evaluate(() => skerrilan.ask('frames'));
  }

  // Where the game's frame runs: 'worker', or 'main' where the page runs it on its own thread.
  path() {
    return this.evaluate(() => skerrilan.path);
  }

  // Until the game has run whole frames after everything given so far.
  async settle(count = 2) {
    const start = await this.frames();
    await this.waitUntil((n) => skerrilan.ask('frames').then((f) => f >= n), start + count);
  }

  // Plays frames of [dx, dy, presses]: motion, then the presses in a frame of their own; [] is
  // a still frame.
  async play(steps) {
    for (const [dx = 0, dy = 0, presses = 0] of steps) {
      if (!dx && !dy && !presses) await this.settle(1);
      if (dx || dy) await this.move(dx, dy);
      for (let i = 0; i < presses; ++i) await this.click();
    }
  }

  // Plays frames of [dx, dy, presses] from the keyboard: Shift and an arrow for each ten pixels,
  // an arrow for each one left, Space for a press.
  async keyPlay(steps) {
    for (const [dx = 0, dy = 0, presses = 0] of steps) {
      for (const [d, minus, plus] of [[dx, 'ArrowLeft', 'ArrowRight'], [dy, 'ArrowUp', 'ArrowDown']]) {
        const key = d < 0 ? minus : plus;
        const n = Math.abs(d);
        for (let i = 0; i < Math.floor(n / 10); ++i) await this.key(key, true);
        for (let i = 0; i < n % 10; ++i) await this.key(key);
      }
      if (dx || dy) await this.settle();
      for (let i = 0; i < presses; ++i) {
        await this.key('Space');
        await this.settle();
      }
      if (!dx && !dy && !presses) await this.settle(1);
    }
  }

  stored() {
    return this.evaluate((name) => localStorage.getItem(name), kProgressName);
  }

  // The canvas's pixels, RGBA.
  async pixels() {
    const base64 = await this.evaluate(async () => {
      const data = await skerrilan.ask('pixels');
      let text = '';
      for (let i = 0; i < data.length; i += 0x8000) {
        text += String.fromCharCode.apply(null, data.subarray(i, i + 0x8000));
      }
      return btoa(text);
    });
    return Buffer.from(base64, 'base64');
  }
}

// One game page: its console lines, and the input as the player gives it.
export class GamePage extends PlayedPage {
  static async open(context, url) {
    const page = await context.newPage();
    const game = new GamePage(page, url);
    await game.ready();
    return game;
  }

  constructor(page, url) {
    super();
    this.page = page;
    this.url = url;
    this.console = [];
    page.on('console', (m) => this.console.push(m.text()));
    page.on('pageerror', (e) => this.console.push(`pageerror: ${e.message}`));
  }

  evaluate(fn, arg) {
    return this.page.evaluate(fn, arg);
  }

  // Polls fn, which may answer by promise, as the page's questions to the game do.
  async waitUntil(fn, arg, timeout = 30000) {
    const deadline = Date.now() + timeout;
    while (!(await this.page.evaluate(fn, arg))) {
      if (Date.now() > deadline) throw new Error(`still not ${fn}`);
      await new Promise((done) => setTimeout(done, 10));
    }
  }

  key(key, shift = false) {
    return this.page.keyboard.press(shift ? `Shift+${key}` : key);
  }

  async ready() {
    if (this.page.url() !== this.url) await this.page.goto(this.url);
    await this.waitForState((s) => s !== 'loading');
  }

  async reload() {
    await this.page.reload();
    await this.waitForState((s) => s !== 'loading');
  }

  // The click that captures the pointer, in the middle of the picture.
  async capture() {
    const box = await this.page.locator('#screen').boundingBox();
    this.x = Math.round(box.x + box.width / 2);
    this.y = Math.round(box.y + box.height / 2);
    await this.page.mouse.move(this.x, this.y);
    await this.page.mouse.down();
    await this.page.mouse.up();
    await this.waitForState('playing');
    await this.settle();
  }

  // Motion in one event, as the captured pointer reports it.
  async move(dx, dy) {
    this.x += dx;
    this.y += dy;
    await this.page.mouse.move(this.x, this.y, { steps: 1 });
    await this.settle();
  }

  async click() {
    await this.page.mouse.down();
    await this.page.mouse.up();
    await this.settle();
  }

  // A finger through the DevTools protocol, which Playwright's touchscreen lacks.
  // `at` is the event's time in seconds since 1970, now unless given.
  async touch(type, x, y, at = Date.now() / 1000) {
    if (!this.cdp) this.cdp = await this.page.context().newCDPSession(this.page);
    await this.cdp.send('Input.dispatchTouchEvent', {
      type, touchPoints: type === 'touchEnd' ? [] : [{ x, y, id: 1 }], timestamp: at,
    });
  }

  async shown() {
    return this.page.locator('#screen').boundingBox();
  }

  async tap() {
    const box = await this.shown();
    const x = box.x + box.width / 2, y = box.y + box.height / 2;
    // Quick by the events' own times, however long a busy machine takes between them.
    const at = Date.now() / 1000;
    await this.touch('touchStart', x, y, at);
    await this.touch('touchEnd', x, y, at + 0.05);
    await this.settle();
  }

  // One finger dragged by (dx, dy) CSS pixels over a few moves, from where the whole drag stays
  // on the picture; a drag shorter than a tap's travel is held long enough not to be one.
  async drag(dx, dy, moves = 4) {
    const box = await this.shown();
    const from = (d, start, size) => start + (d >= 0 ? 10 : size - 10);
    const x = Math.round(from(dx, box.x, box.width)), y = Math.round(from(dy, box.y, box.height));
    await this.touch('touchStart', x, y);
    for (let i = 1; i <= moves; ++i) {
      await this.touch('touchMove', x + (dx * i) / moves, y + (dy * i) / moves);
    }
    if (Math.hypot(dx, dy) < kTapTravel + 1) await this.page.waitForTimeout(kTapMs + 50);
    await this.touch('touchEnd', x + dx, y + dy);
    await this.settle();
  }

  // Plays frames of [dx, dy, presses] in game pixels by drags and taps from where the game placed
  // the pointer, and gives the steps in game pixels that the page was given: the finger moves in
  // whole CSS pixels, so where the picture is scaled the game's pointer goes to the nearest
  // position a finger reaches.
  async touchPlay(steps) {
    const width = (await this.shown()).width;
    const kGame = 640;
    const at = { gx: 0, gy: 0, cx: 0, cy: 0 };
    const played = [];
    for (const [dx = 0, dy = 0, presses = 0] of steps) {
      if (dx || dy) {
        at.gx += dx;
        at.gy += dy;
        const cx = Math.round((at.gx * width) / kGame), cy = Math.round((at.gy * width) / kGame);
        // Long drags go in pieces that fit on the picture.
        const pieces = Math.ceil(Math.max(Math.abs(cx - at.cx), Math.abs(cy - at.cy)) / (width - 30));
        let px = at.cx, py = at.cy;
        for (let i = 1; i <= pieces; ++i) {
          const nx = at.cx + Math.round(((cx - at.cx) * i) / pieces);
          const ny = at.cy + Math.round(((cy - at.cy) * i) / pieces);
          await this.drag(nx - px, ny - py);
          [px, py] = [nx, ny];
        }
        const game = (c) => Math.floor((c * kGame) / width);
        played.push([game(cx) - game(at.cx), game(cy) - game(at.cy)]);
        at.cx = cx;
        at.cy = cy;
      }
      for (let i = 0; i < presses; ++i) {
        await this.tap();
        played.push([0, 0, 1]);
      }
      if (!dx && !dy && !presses) {
        await this.settle(1);
        played.push([]);
      }
    }
    return played;
  }

  async escape() {
    await this.page.keyboard.press('Escape');
    await this.waitForState((s) => s === 'stopped' || s === 'broken');
  }

  // Where the page drew the virtual pointer's tip, in the page's CSS pixels: the top left of the
  // pixels drawn on the pointer's canvas, which lies over the picture. Null when none are.
  async pointerTip() {
    const tip = await this.page.evaluate(async () => {
      const { data, side } = await skerrilan.ask('arrow');
      let x = Infinity, y = Infinity;
      for (let i = 3; i < data.length; i += 4) {
        if (data[i] === 0) continue;
        const p = (i - 3) / 4;
        x = Math.min(x, p % side);
        y = Math.min(y, Math.floor(p / side));
      }
      return x === Infinity ? null : { x, y, side };
    });
    if (!tip) return null;
    const box = await this.page.locator('#pointer').boundingBox();
    return { x: box.x + (tip.x * box.width) / tip.side, y: box.y + (tip.y * box.height) / tip.side };
  }

}

// Hides the page as switching to another tab or app would.
export async function hide(game) {
  await game.page.evaluate(() => {
    Object.defineProperty(document, 'hidden', { value: true, configurable: true });
    Object.defineProperty(document, 'visibilityState', { value: 'hidden', configurable: true });
    document.dispatchEvent(new Event('visibilitychange'));
  });
}

// Run in the page: the pixels drawn on the arrow's layer inside and outside the arrow's box where
// the page has the pointer now (its tip there, its size in CSS pixels given, one device pixel
// more each way for the smoothed edge), and the layer's side in device pixels.
export async function arrowPixels([w, h]) {
  const r = devicePixelRatio || 1;
  const { at, side, data } = await skerrilan.ask('arrow');
  const scale = side / 640;
  const x = Math.round(at[0] * scale), y = Math.round(at[1] * scale);
  const [x0, y0, x1, y1] = [x - 1, y - 1, x + Math.ceil(w * r) + 1, y + Math.ceil(h * r) + 1];
  let outside = 0, inside = 0;
  for (let i = 3; i < data.length; i += 4) {
    if (data[i] === 0) continue;
    const p = (i - 3) / 4, px = p % side, py = Math.floor(p / side);
    if (px < x0 || px >= x1 || py < y0 || py >= y1) ++outside;
    else ++inside;
  }
  return { outside, inside, side };
}

// The arrow's size in CSS pixels, and moves of whole pixels round a circle of the given radius
// that sum to nothing.
export const kArrow = [12, 19];
export function circle(radius, steps) {
  const at = (i) => [Math.round(radius * Math.sin((2 * Math.PI * i) / steps)),
                     Math.round(radius - radius * Math.cos((2 * Math.PI * i) / steps))];
  return [...Array(steps).keys()].map((i) => {
    const [a, b] = [at(i), at(i + 1)];
    return [b[0] - a[0], b[1] - a[1]];
  });
}

// The same steps as the page plays them, a frame each: motion, then each press on its own.
export function scriptLines(steps) {
  const lines = [];
  for (const [dx = 0, dy = 0, presses = 0] of steps) {
    if (!dx && !dy && !presses) lines.push('');
    if (dx || dy) lines.push(`${dx} ${dy}`, '');
    for (let i = 0; i < presses; ++i) lines.push('0 0 1', '');
  }
  return lines.join('\n') + '\n';
}

const run = promisify(execFile);

// The desktop's picture, RGB, after the steps, starting at the stored level (or none stored),
// with the shipped levels or only the given ones ({1: bytes, ...}).
export async function desktopFrame(steps, level = null, levels = null) {
  const dir = await mkdtemp(join(tmpdir(), 'skerrilan-desktop-'));
  try {
    await mkdir(join(dir, 'res/lvl'), { recursive: true });
    await mkdir(join(dir, 'res/gfx'), { recursive: true });
    for (const [n, bytes] of Object.entries(levels || {})) {
      await writeFile(join(dir, 'res/lvl', `${n}.lvl`), bytes);
    }
    for (const name of levels ? [] : await readdir(join(kSource, 'res/lvl'))) {
      if (name.endsWith('.lvl')) await copyFile(join(kSource, 'res/lvl', name), join(dir, 'res/lvl', name));
    }
    await copyFile(join(kSource, 'res/gfx/end.png'), join(dir, 'res/gfx/end.png'));
    if (level !== null) await writeFile(join(dir, 'progress'), Buffer.from(levelText(level), 'hex'));
    await writeFile(join(dir, 'script'), scriptLines(steps));
    await run(kFrameTool, [dir, join(dir, 'script'), join(dir, 'frame.ppm')]);
    const ppm = await readFile(join(dir, 'frame.ppm'));
    const header = `P6\n${kSize} ${kSize}\n255\n`;
    if (ppm.subarray(0, header.length).toString() !== header) throw new Error('not a 640 x 640 PPM');
    return ppm.subarray(header.length);
  } finally {
    await rm(dir, { recursive: true, force: true });
  }
}

// Where two pictures differ: the count of pixels and the first few, or null when they are equal.
export function difference(rgba, rgb) {
  let count = 0;
  const first = [];
  for (let i = 0, j = 0; i < kSize * kSize; ++i, j += 3) {
    const k = i * 4;
    if (rgba[k] !== rgb[j] || rgba[k + 1] !== rgb[j + 1] || rgba[k + 2] !== rgb[j + 2] ||
        rgba[k + 3] !== 255) {
      if (first.length < 5) {
        first.push(`(${i % kSize}, ${Math.floor(i / kSize)}) page ${[...rgba.subarray(k, k + 4)]}` +
                   ` desktop ${[...rgb.subarray(j, j + 3)]}`);
      }
      ++count;
    }
  }
  return count === 0 ? null : `${count} pixels differ: ${first.join('; ')}`;
}

// The colour of one pixel, as 0xRRGGBB.
export function colorAt(rgba, x, y) {
  const k = (y * kSize + x) * 4;
  return (rgba[k] << 16) | (rgba[k + 1] << 8) | rgba[k + 2];
}

// The native level tool on a level's bytes: its par and its solution file, or null.
export async function nativeSolve(bytes, fair) {
  const dir = await mkdtemp(join(tmpdir(), 'skerrilan-solve-'));
  const lvl = join(dir, 'native.lvl'), out = join(dir, 'native.solution');
  try {
    await writeFile(lvl, bytes);
    const { stdout } = await run(kLevelTool, ['solve', lvl, '--grid', '20', '-o', out,
                                              ...(fair ? ['--fair'] : [])]);
    return { par: Number(/: par (\d+) /.exec(stdout)[1]),
             difficulty: /: difficulty ([\d.]+) /.exec(stdout)?.[1] ?? 'unknown',
             script: await readFile(out, 'utf8') };
  } catch (error) {
    if (error.code === 1) return null;
    throw error;
  } finally {
    await rm(dir, { recursive: true, force: true });
  }
}

// What the editor says of a level's par and difficulty (of the fair moves when there are fair
// solutions), as the native solver finds them.
export function parText(exact, fair) {
  return `Par ${exact.par}, ${fair ? `fair par ${fair.par}` : 'no fair solution'}, ` +
         `difficulty ${(fair || exact).difficulty}`;
}

// A level's solution as steps, from the level's first start.
export async function solutionSteps(level) {
  const dir = join(kSource, 'res/lvl');
  const text = await readFile(join(dir, `${level}.txt`), 'utf8');
  const start = text.split('\n').find((l) => l.startsWith('start ')).split(/\s+/);
  return scriptSteps(await readFile(join(dir, `${level}.solution`), 'utf8'),
                     [Number(start[1]), Number(start[2])]);
}

// A solution script as steps, from the pointer's place at the start.
export function scriptSteps(script, [x, y]) {
  const steps = [];
  for (const line of script.split('\n')) {
    const f = line.replace(/#.*/, '').trim().split(/\s+/);
    if (f[0] === 'move') {
      steps.push([Number(f[1]) - x, Number(f[2]) - y]);
      x = Number(f[1]);
      y = Number(f[2]);
    } else if (f[0] === 'click') {
      steps.push([0, 0, 1]);
    }
  }
  return steps;
}
