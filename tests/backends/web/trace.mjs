// Where the page's main thread spends its time while the mouse steers: a DevTools trace of a few
// seconds, summed by event name (self time on the renderer's main thread). Reports only.
//
//   node trace.mjs [SECONDS] [RATE]   seconds traced (4), CPU throttling rate (1)

import { GamePage, launch, levelText, startServer, storeProgress } from './harness.mjs';

const seconds = Number(process.argv[2] || 4);
const rate = Number(process.argv[3] || 1);
const { server, url } = await startServer();
const chromium = await launch();
const context = await chromium.newContext();
try {
  await storeProgress(context, url, levelText(16));
  const game = await GamePage.open(context, url);
  const cdp = await context.newCDPSession(game.page);
  await game.capture();
  await game.page.waitForTimeout(1000);
  await cdp.send('Emulation.setCPUThrottlingRate', { rate });
  const events = [];
  cdp.on('Tracing.dataCollected', (d) => events.push(...d.value));
  const done = new Promise((r) => cdp.once('Tracing.tracingComplete', r));
  await cdp.send('Tracing.start', {
    transferMode: 'ReportEvents',
    traceConfig: { includedCategories: ['devtools.timeline', 'disabled-by-default-devtools.timeline',
                                        'blink', 'cc', 'gpu', 'v8', 'input', 'toplevel',
                                        'benchmark', 'viz'] },
  });
  const frames0 = await game.frames();
  const end = Date.now() + seconds * 1000;
  let angle = 0, x = 150, y = 0;
  while (Date.now() < end) {
    const tick = Date.now();
    angle += (2 * Math.PI) / 60;
    const nx = Math.round(150 * Math.cos(angle)), ny = Math.round(150 * Math.sin(angle));
    game.x += nx - x;
    game.y += ny - y;
    [x, y] = [nx, ny];
    await game.page.mouse.move(game.x, game.y, { steps: 1 });
    const left = 1000 / 60 - (Date.now() - tick);
    if (left > 0) await new Promise((r) => setTimeout(r, left));
  }
  const frames = (await game.frames()) - frames0;
  await cdp.send('Tracing.end');
  await done;
  // The renderer's main thread: the one with the most 'RunTask' time in the page's process.
  const threads = new Map();
  for (const e of events) {
    if (e.ph === 'M' && e.name === 'thread_name') threads.set(`${e.pid}:${e.tid}`, e.args.name);
  }
  const main = [...threads].filter(([, n]) => n === 'CrRendererMain').map(([k]) => k);
  const byThread = new Map();
  for (const e of events) {
    const k = `${e.pid}:${e.tid}`;
    if (!main.includes(k) || e.ph !== 'X' || e.dur === undefined) continue;
    if (!byThread.has(k)) byThread.set(k, []);
    byThread.get(k).push(e);
  }
  for (const [k, list] of byThread) {
    list.sort((a, b) => a.ts - b.ts || b.dur - a.dur);
    // Self time: an event's duration less its direct children's.
    const self = new Map(), total = new Map(), stack = [];
    for (const e of list) {
      while (stack.length && stack.at(-1).ts + stack.at(-1).dur <= e.ts) stack.pop();
      if (stack.length) stack.at(-1).child += e.dur;
      e.child = 0;
      stack.push(e);
    }
    for (const e of list) {
      self.set(e.name, (self.get(e.name) || 0) + e.dur - e.child);
      total.set(e.name, (total.get(e.name) || 0) + e.dur);
    }
    const run = total.get('ThreadControllerImpl::RunTask') || total.get('RunTask') || 0;
    if (run < 1000) continue;
    console.log(`thread ${k} ${threads.get(k)}: ${frames} frames, tasks ${(run / frames).toFixed(0)} µs/frame`);
    for (const [name, us] of [...self].sort((a, b) => b[1] - a[1]).slice(0, 30)) {
      console.log(`  ${(us / frames).toFixed(1).padStart(8)} µs self  ${(total.get(name) / frames).toFixed(1).padStart(8)} µs total  ${name}`);
    }
  }
} finally {
  await context.close();
  await chromium.close();
  server.close();
}
