// Chromium, Firefox ESR and WebKitGTK behind one small tab interface: script in the page, keys,
// the pointer, console lines. Firefox and WebKit run with a window on a private Xvfb each, and
// their pointer is the real X pointer moved by xdotool: neither driver's synthetic mouse steers a
// captured pointer.

import { chromium } from 'playwright-core';
import puppeteer from 'puppeteer-core';
import { Builder } from 'selenium-webdriver';
import { execFile, spawn } from 'node:child_process';
import { once } from 'node:events';
import { createServer } from 'node:net';
import { promisify } from 'node:util';
import { kChromium } from './harness.mjs';

const run = promisify(execFile);
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

export const kFirefox = process.env.FIREFOX || '/usr/bin/firefox-esr';
export const kWebKitDriver = process.env.WEBKIT_DRIVER || '/usr/bin/WebKitWebDriver';
export const kMiniBrowser =
  process.env.MINIBROWSER || '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';

// Room on the X screen for the window and for the pointer's wander while it is captured.
const kScreen = '2400x2400x24';
export const kViewport = { width: 1000, height: 1000 };

// An Xvfb of its own: its display, and stop() to end it.
async function startXvfb() {
  const xvfb = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', kScreen, '-nolisten', 'tcp',
                              '-noreset'], { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
  let text = '';
  const display = await new Promise((done, fail) => {
    const timer = setTimeout(() => fail(new Error('Xvfb did not start')), 20000);
    xvfb.stdio[3].on('data', (d) => {
      text += d;
      if (text.includes('\n')) {
        clearTimeout(timer);
        done(':' + text.trim());
      }
    });
    xvfb.on('exit', (code) => fail(new Error(`Xvfb ended with ${code}`)));
  });
  return {
    display,
    stop: async () => {
      if (xvfb.exitCode === null) {
        xvfb.kill();
        await once(xvfb, 'exit');
      }
    },
  };
}

async function freePort() {
  const server = createServer();
  server.listen(0, '127.0.0.1');
  await once(server, 'listening');
  const { port } = server.address();
  server.close();
  return port;
}

// The X pointer on one display, in the page's CSS pixels once the viewport's place on the screen
// is known.
class XPointer {
  constructor(display, ratio) {
    this.env = { ...process.env, DISPLAY: display };
    this.ratio = ratio;
    this.origin = null;
  }

  xdotool(...args) {
    return run('xdotool', args.map(String), { env: this.env });
  }

  // Where the viewport lies: the pointer put on the screen, its position as the page reads it.
  async find(tab) {
    await tab.evaluate(() => {
      window.skerrilanTestAt = null;
      addEventListener('mousemove', (e) => (window.skerrilanTestAt = [e.clientX, e.clientY]));
    });
    for (const [sx, sy] of [[400, 400], [420, 410]]) {
      await this.xdotool('mousemove', sx, sy);
      const deadline = Date.now() + 5000;
      let at = null;
      while (!(at = await tab.evaluate(() => window.skerrilanTestAt)) && Date.now() < deadline) {
        await sleep(20);
      }
      if (!at) throw new Error('the page saw no motion of the X pointer');
      this.origin = [sx - at[0] * this.ratio, sy - at[1] * this.ratio];
      await tab.evaluate(() => (window.skerrilanTestAt = null));
    }
  }

  async moveTo(x, y) {
    await this.xdotool('mousemove', Math.round(this.origin[0] + x * this.ratio),
                       Math.round(this.origin[1] + y * this.ratio));
  }

  // Device pixels, as the X server moves the pointer.
  moveBy(dx, dy) {
    return this.xdotool('mousemove_relative', '--', dx, dy);
  }

  click() {
    return this.xdotool('click', 1);
  }
}

// What every engine's tab offers. evaluate takes a function and one argument, as the drivers do.
// Playwright's and puppeteer's pages (`page`) are alike in what is used here.
class Tab {
  constructor(engine, page = null) {
    this.engine = engine;
    this.console = [];
    this.page = page;
    page?.on('console', (m) => this.console.push(m.text()));
    page?.on('pageerror', (e) => this.console.push(`pageerror: ${e.message}`));
  }

  goto(url) {
    return this.page.goto(url);
  }

  reload() {
    return this.page.reload();
  }

  evaluate(fn, arg) {
    return this.page.evaluate(fn, arg);
  }

  // Polls fn; a script that fails while a document is being replaced is asked again.
  async waitFor(fn, arg, timeout = 15000) {
    const deadline = Date.now() + timeout;
    let failure = null;
    for (;;) {
      try {
        const value = await this.evaluate(fn, arg);
        if (value) return value;
        failure = null;
      } catch (error) {
        failure = error;
      }
      if (Date.now() > deadline) {
        throw failure || new Error(`${this.engine.name}: still not ${fn}`);
      }
      await sleep(20);
    }
  }
}

class ChromiumTab extends Tab {

  key(key, shift = false) {
    return this.page.keyboard.press(shift ? `Shift+${key}` : key);
  }

  // Pointer motion in CSS pixels: the DevTools protocol's mouse steers a captured pointer.
  async moveTo(x, y) {
    this.at = [x, y];
    await this.page.mouse.move(x, y);
  }

  async moveBy(dx, dy) {
    this.at = [this.at[0] + dx, this.at[1] + dy];
    await this.page.mouse.move(...this.at, { steps: 1 });
  }

  async click() {
    await this.page.mouse.down();
    await this.page.mouse.up();
  }

  down() {
    return this.page.mouse.down();
  }

  up() {
    return this.page.mouse.up();
  }

  async setOffline(offline) {
    await this.page.context().setOffline(offline);
  }
}

// A tab whose pointer is the X pointer, in CSS pixels.
class XTab extends Tab {
  moveTo(x, y) {
    return this.engine.pointer.moveTo(x, y);
  }

  moveBy(dx, dy) {
    return this.engine.pointer.moveBy(dx * this.engine.ratio, dy * this.engine.ratio);
  }

  click() {
    return this.engine.pointer.click();
  }

  down() {
    return this.engine.pointer.xdotool('mousedown', 1);
  }

  up() {
    return this.engine.pointer.xdotool('mouseup', 1);
  }
}

class FirefoxTab extends XTab {

  // BiDi's keys go by the character they type.
  async key(key, shift = false) {
    if (shift) await this.page.keyboard.down('Shift');
    await this.page.keyboard.press(key === 'Space' ? ' ' : key);
    if (shift) await this.page.keyboard.up('Shift');
  }
}

// X key names of the keys the tests press.
const kXKeys = {
  ArrowLeft: 'Left', ArrowUp: 'Up', ArrowRight: 'Right', ArrowDown: 'Down', Space: 'space',
  Enter: 'Return', Escape: 'Escape',
};

class WebKitTab extends XTab {
  constructor(engine, driver, log) {
    super(engine);
    this.driver = driver;
    // The page's console reaches the driver's standard output; from this session on.
    this.console = log;
  }

  goto(url) {
    return this.driver.get(url);
  }

  reload() {
    return this.driver.navigate().refresh();
  }

  // W3C Execute Script waits for a promise the script returns.
  evaluate(fn, arg) {
    return this.driver.executeScript(`return (${fn})(arguments[0]);`, arg);
  }

  // Keys on the X display, as the player's: the driver's key actions fail now and then under
  // load, with no message.
  key(key, shift = false) {
    const k = kXKeys[key] ?? key;
    return this.engine.pointer.xdotool('key', shift ? `shift+${k}` : k);
  }
}

// An engine: open(url) gives a tab on fresh storage, close() ends everything it started.
// `ratio` is the device pixel ratio the engine is started with.
export async function launchEngine(name, { ratio = 1 } = {}) {
  if (name === 'chromium') return launchChromium(ratio);
  if (name === 'firefox') return launchFirefox(ratio);
  if (name === 'webkit') return launchWebKit(ratio);
  throw new Error(`no engine ${name}`);
}

async function launchChromium(ratio) {
  const browser = await chromium.launch({
    executablePath: kChromium, headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
           '--disable-background-networking', '--disable-component-update', '--disable-sync',
           `--force-device-scale-factor=${ratio}`],
  });
  const engine = {
    name: 'chromium', ratio, contexts: [],
    async open(url) {
      const context = await browser.newContext({ viewport: kViewport, deviceScaleFactor: ratio });
      this.contexts.push(context);
      const tab = new ChromiumTab(this, await context.newPage());
      await tab.goto(url);
      return tab;
    },
    // The capture's click: Chromium's window has the focus already.
    async capture(tab, x, y) {
      await tab.moveTo(x, y);
      await tab.click();
    },
    async done() {
      for (const c of this.contexts.splice(0)) await c.close();
    },
    close: () => browser.close(),
  };
  return engine;
}

async function launchFirefox(ratio) {
  const xvfb = await startXvfb();
  let browser;
  try {
    browser = await puppeteer.launch({
      browser: 'firefox', executablePath: kFirefox, protocol: 'webDriverBiDi', headless: false,
      defaultViewport: kViewport, env: { ...process.env, DISPLAY: xvfb.display },
      extraPrefsFirefox: { 'layout.css.devPixelsPerPx': String(ratio) },
    });
  } catch (error) {
    await xvfb.stop();
    throw error;
  }
  const pointer = new XPointer(xvfb.display, ratio);
  const engine = {
    name: 'firefox', ratio, pointer, contexts: [],
    async open(url) {
      const context = await browser.createBrowserContext();
      this.contexts.push(context);
      const tab = new FirefoxTab(this, await context.newPage());
      await tab.goto(url);
      await pointer.find(tab);
      return tab;
    },
    // Firefox refuses the capture to the click that also focuses its window (there is no window
    // manager to focus it): a click beside the picture first.
    async capture(tab, x, y) {
      await tab.moveTo(2, 2);
      await tab.click();
      await sleep(100);
      await tab.moveTo(x, y);
      await tab.click();
    },
    async done() {
      for (const c of this.contexts.splice(0)) await c.close();
    },
    async close() {
      await browser.close();
      await xvfb.stop();
    },
  };
  return engine;
}

async function launchWebKit(ratio) {
  const xvfb = await startXvfb();
  const port = await freePort();
  const env = { ...process.env, DISPLAY: xvfb.display, GDK_SCALE: String(ratio) };
  const server = spawn(kWebKitDriver, [`--port=${port}`], { env, stdio: ['ignore', 'pipe', 'pipe'] });
  let log = [];
  let partial = '';
  server.stdout.on('data', (d) => {
    const lines = (partial + d).split('\n');
    partial = lines.pop();
    log.push(...lines);
  });
  server.stderr.on('data', () => {});
  const pointer = new XPointer(xvfb.display, ratio);
  let driver = null;
  const quit = async () => {
    if (driver) await driver.quit().catch(() => {});
    driver = null;
  };
  const engine = {
    name: 'webkit', ratio, pointer,
    // A session is one MiniBrowser on storage of its own: one per tab.
    async open(url) {
      await quit();
      const deadline = Date.now() + 20000;
      for (;;) {
        try {
          driver = await new Builder().usingServer(`http://127.0.0.1:${port}`).withCapabilities({
            browserName: 'MiniBrowser',
            'webkitgtk:browserOptions': {
              binary: kMiniBrowser,
              args: ['--automation', '--enable-write-console-messages-to-stdout=true'],
            },
          }).build();
          break;
        } catch (error) {
          if (Date.now() > deadline) throw error;
          await sleep(200);
        }
      }
      await driver.manage().window().setRect({ x: 0, y: 0, ...kViewport });
      log = [];
      const tab = new WebKitTab(this, driver, log);
      await tab.goto(url);
      await pointer.find(tab);
      return tab;
    },
    async capture(tab, x, y) {
      await tab.moveTo(x, y);
      await tab.click();
    },
    done: quit,
    async close() {
      await quit();
      server.kill();
      await xvfb.stop();
    },
  };
  return engine;
}
