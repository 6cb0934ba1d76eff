// The browser game's figures in headless Chromium: frames per second over 20 s, the page's
// main-thread time per frame with the pointer moving and with nothing moving, the same with the
// mouse and with a finger at 60 moves a second, as is and at 4 x CPU throttling (a phone-class
// CPU), beside two floor pages steered the same way, and the bytes served. Reports; asserts nothing about time.
//
//   node bench.mjs [SECONDS]   seconds per phase (20)

import { GamePage, launch, levelText, startServer, storeProgress } from './harness.mjs';

const kMovesPerSecond = 60;

const seconds = Number(process.argv[2] || 20);
const kLevel = 16;  // five lines, the desktop figures' level
const kWarmUpMs = 2000;

const { server, url } = await startServer();
const chromium = await launch();
const context = await chromium.newContext();

async function served(name) {
  const response = await fetch(url + name);
  return (await response.arrayBuffer()).byteLength;
}

function percentile(sorted, p) {
  return sorted[Math.min(sorted.length - 1, Math.floor((sorted.length - 1) * p))];
}

// The floors' pages (see below): one canvas, and either a whole frame put on the animation frame
// a pointermove asks for, or each pointermove posted to a worker.
function floorPage(kind) {
  return `<!doctype html><body style="margin:0">
<canvas id="c" width="640" height="640" style="display:block;touch-action:none"></canvas>
<script>
  var canvas = document.getElementById('c');
  canvas.addEventListener('click', function () { canvas.requestPointerLock(); });
  window.floorFrames = 0;
  if (${kind === 'page'}) {
    var context = canvas.getContext('2d', { alpha: false });
    var image = new ImageData(640, 640);
    var asked = false;
    addEventListener('pointermove', function () {
      if (asked) return;
      asked = true;
      requestAnimationFrame(function () {
        asked = false;
        context.putImageData(image, 0, 0);
        ++window.floorFrames;
      });
    });
  } else {
    var worker = new Worker(URL.createObjectURL(new Blob(['onmessage = function () {};'],
                                                         { type: 'text/javascript' })));
    addEventListener('pointermove', function (e) {
      worker.postMessage([e.pointerType, e.movementX, e.movementY, e.clientX, e.clientY]);
    });
  }
</script>`;
}

try {
  await storeProgress(context, url, levelText(kLevel));
  const game = await GamePage.open(context, url);
  const cdp = await context.newCDPSession(game.page);
  await cdp.send('Performance.enable');
  const taskSeconds = async () =>
    (await cdp.send('Performance.getMetrics')).metrics.find((m) => m.name === 'TaskDuration').value;
  await game.capture();
  await game.page.waitForTimeout(kWarmUpMs);

  // One phase: the frames run, their intervals and the main thread's busy time over `seconds`.
  async function phase(name, during, g = game, task = taskSeconds) {
    // The game's own figures, from wherever its frame runs.
    const figures = () => g.page.evaluate(async () => {
      const [frames, step, puts] = await Promise.all(['frames', 'stepMs', 'puts'].map((w) => skerrilan.ask(w)));
      return { frames, step, puts, at: performance.now() };
    });
    await g.page.evaluate(() => skerrilan.ask('timeFrames', true));
    const before = await figures();
    const task0 = await task();
    await during(seconds * 1000);
    const task1 = await task();
    const after = await figures();
    after.starts = await g.page.evaluate(() => skerrilan.ask('frameStarts'));
    await g.page.evaluate(() => skerrilan.ask('timeFrames', false));
    const frames = after.frames - before.frames;
    const elapsed = after.starts.at(-1) - after.starts[0];
    const intervals = after.starts.slice(1).map((t, i) => t - after.starts[i]).sort((a, b) => a - b);
    return {
      name,
      fps: (after.starts.length - 1) / (elapsed / 1000),
      median: percentile(intervals, 0.5),
      p99: percentile(intervals, 0.99),
      longest: intervals.at(-1),
      stepUs: ((after.step - before.step) / frames) * 1000,
      mainUs: ((task1 - task0) / frames) * 1e6,
      mainShare: (task1 - task0) / ((after.at - before.at) / 1000),
      puts: after.puts - before.puts,
      frames,
    };
  }

  // As the desktop's figures: the pointer circling, radius 150 px, moved 100 times a second.
  const circle = async (ms) => {
    const end = Date.now() + ms;
    let angle = 0, x = 150, y = 0;
    while (Date.now() < end) {
      const tick = Date.now();
      angle += (2 * Math.PI) / 100;
      const nx = Math.round(150 * Math.cos(angle)), ny = Math.round(150 * Math.sin(angle));
      game.x += nx - x;
      game.y += ny - y;
      [x, y] = [nx, ny];
      await game.page.mouse.move(game.x, game.y, { steps: 1 });
      const left = 10 - (Date.now() - tick);
      if (left > 0) await new Promise((r) => setTimeout(r, left));
    }
  };
  const still = await phase('nothing moving', (ms) => game.page.waitForTimeout(ms));
  const moving = await phase('pointer moving', circle);

  // The pointer's circle at 60 moves a second, given by move(dx, dy).
  const circle60 = (move) => async (ms) => {
    const end = Date.now() + ms;
    let angle = 0, x = 150, y = 0;
    while (Date.now() < end) {
      const tick = Date.now();
      angle += (2 * Math.PI) / kMovesPerSecond;
      const nx = Math.round(150 * Math.cos(angle)), ny = Math.round(150 * Math.sin(angle));
      await move(nx - x, ny - y);
      [x, y] = [nx, ny];
      const left = 1000 / kMovesPerSecond - (Date.now() - tick);
      if (left > 0) await new Promise((r) => setTimeout(r, left));
    }
  };
  const throttled = async (cdpSession, rate, run) => {
    await cdpSession.send('Emulation.setCPUThrottlingRate', { rate });
    try {
      return await run();
    } finally {
      await cdpSession.send('Emulation.setCPUThrottlingRate', { rate: 1 });
    }
  };
  const mouse60 = circle60(async (dx, dy) => {
    game.x += dx;
    game.y += dy;
    await game.page.mouse.move(game.x, game.y, { steps: 1 });
  });
  const at60 = [];
  for (const rate of [1, 4]) {
    at60.push(await throttled(cdp, rate, () => phase(`mouse, CPU x ${rate}`, mouse60)));
  }
  // A finger on a touch screen, one touch held down and circling.
  const touchContext = await chromium.newContext({ hasTouch: true, viewport: { width: 640, height: 900 } });
  try {
    await storeProgress(touchContext, url, levelText(kLevel));
    const finger = await GamePage.open(touchContext, url);
    const fingerCdp = await touchContext.newCDPSession(finger.page);
    await fingerCdp.send('Performance.enable');
    const fingerTask = async () => (await fingerCdp.send('Performance.getMetrics')).metrics
        .find((m) => m.name === 'TaskDuration').value;
    await finger.tap();
    let fx = 320, fy = 450;
    await finger.touch('touchStart', fx, fy);
    await finger.page.waitForTimeout(kWarmUpMs);
    const finger60 = circle60(async (dx, dy) => {
      fx += dx / 2;
      fy += dy / 2;
      await finger.touch('touchMove', fx, fy);
    });
    for (const rate of [1, 4]) {
      at60.push(await throttled(fingerCdp, rate,
                                () => phase(`finger, CPU x ${rate}`, finger60, finger, fingerTask)));
    }
    await finger.touch('touchEnd', fx, fy);
  } finally {
    await touchContext.close();
  }

  // Two floors for the same steering, each a page of its own on the same origin: a bare canvas
  // whose pointermove asks for one animation frame that puts a whole 640 x 640 frame, and a page
  // whose pointermove only posts the event to a worker. Per frame: the floor page's animation
  // frames; for the input-only floor, per 16 ms.
  const floors = {};
  for (const [kind, options] of [['mouse', {}],
                                 ['finger', { hasTouch: true, viewport: { width: 640, height: 900 } }]]) {
    for (const floor of ['page', 'input']) {
      const floorContext = await chromium.newContext(options);
      try {
        const page = await floorContext.newPage();
        await page.goto(url + 'no-such-page');
        await page.setContent(floorPage(floor));
        const floorCdp = await floorContext.newCDPSession(page);
        await floorCdp.send('Performance.enable');
        const task = async () => (await floorCdp.send('Performance.getMetrics')).metrics
            .find((m) => m.name === 'TaskDuration').value;
        let move;
        if (kind === 'mouse') {
          let mx = 320, my = 320;
          await page.mouse.click(mx, my);
          await page.waitForFunction(() => document.pointerLockElement !== null);
          move = async (dx, dy) => page.mouse.move((mx += dx), (my += dy), { steps: 1 });
        } else {
          let fx = 320, fy = 450;
          const touch = (type) => floorCdp.send('Input.dispatchTouchEvent', {
            type, touchPoints: type === 'touchEnd' ? [] : [{ x: fx, y: fy, id: 1 }] });
          await touch('touchStart');
          move = async (dx, dy) => {
            fx += dx / 2;
            fy += dy / 2;
            await touch('touchMove');
          };
        }
        await page.waitForTimeout(kWarmUpMs);
        for (const rate of [1, 4]) {
          await throttled(floorCdp, rate, async () => {
            const frames0 = await page.evaluate(() => window.floorFrames);
            const task0 = await task(), at0 = Date.now();
            await circle60(move)(seconds * 1000);
            const busy = await task() - task0, ms = Date.now() - at0;
            const frames = floor === 'page' ? await page.evaluate(() => window.floorFrames) - frames0
                                            : ms / 16;
            floors[`${kind}, CPU x ${rate}, ${floor}`] = (busy / frames) * 1e6;
          });
        }
      } finally {
        await floorContext.close();
      }
    }
  }

  // The floor: the same motion over the page with the game stopped and the pointer free, so
  // that what the browser spends on the input events alone shows.
  await game.escape();
  const t0 = await taskSeconds(), at0 = Date.now();
  await circle(seconds * 1000);
  const floorShare = (await taskSeconds() - t0) / ((Date.now() - at0) / 1000);

  const sizes = {};
  for (const name of ['skerrilan.wasm', 'skerrilan.js', 'skerrilan.data', 'index.html']) {
    sizes[name] = await served(name);
  }

  console.log(`Browser game figures, level ${kLevel}, ${seconds} s a phase, Chromium ` +
              `${chromium.browser.version()} headless`);
  console.log('| phase | frames/s | interval median | 99th pct | longest | frame step | ' +
              'main thread per frame | main thread busy | puts |');
  console.log('|---|---|---|---|---|---|---|---|---|');
  for (const p of [moving, still]) {
    console.log(`| ${p.name} | ${p.fps.toFixed(3)} | ${p.median.toFixed(2)} ms | ` +
                `${p.p99.toFixed(2)} ms | ${p.longest.toFixed(2)} ms | ${p.stepUs.toFixed(0)} µs | ` +
                `${p.mainUs.toFixed(0)} µs | ${(p.mainShare * 100).toFixed(2)} % | ` +
                `${p.puts} in ${p.frames} frames |`);
  }
  console.log(`| floor: pointer moving, game stopped | | | | | | | ` +
              `${(floorShare * 100).toFixed(2)} % | |`);
  console.log(`\nAt ${kMovesPerSecond} moves a second:`);
  console.log('| steering | frames/s | frame step | main thread per frame | main thread busy | puts |');
  console.log('|---|---|---|---|---|---|');
  for (const p of at60) {
    console.log(`| ${p.name} | ${p.fps.toFixed(3)} | ${p.stepUs.toFixed(0)} µs | ` +
                `${p.mainUs.toFixed(0)} µs | ${(p.mainShare * 100).toFixed(2)} % | ` +
                `${p.puts} in ${p.frames} frames |`);
  }
  console.log('\nMain thread per frame beside the floors (a bare canvas putting a whole frame ' +
              'per animation frame; a page posting each event to a worker, per 16 ms):');
  console.log('| steering | game | floor page | input-only floor | game / floor page | ' +
              'game / input-only floor |');
  console.log('|---|---|---|---|---|---|');
  for (const p of at60) {
    const page = floors[`${p.name}, page`], input = floors[`${p.name}, input`];
    console.log(`| ${p.name} | ${p.mainUs.toFixed(0)} µs | ${page.toFixed(0)} µs | ` +
                `${input.toFixed(0)} µs | ${(p.mainUs / page).toFixed(2)} | ` +
                `${(p.mainUs / input).toFixed(2)} |`);
  }
  const wasmJs = sizes['skerrilan.wasm'] + sizes['skerrilan.js'];
  console.log(`Served: skerrilan.wasm ${sizes['skerrilan.wasm']} B + skerrilan.js ` +
              `${sizes['skerrilan.js']} B = ${wasmJs} B; skerrilan.data ${sizes['skerrilan.data']} B,` +
              ` index.html ${sizes['index.html']} B`);
} finally {
  await context.close();
  await chromium.close();
  server.close();
}
