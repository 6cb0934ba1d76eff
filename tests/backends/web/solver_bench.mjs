// The solver's figures: each shipped level solved (exact, then fair, at the shipped bounds) by
// the native level tool and by the WebAssembly module in headless Chromium, with the states and
// the memory the solver counts, and the editor's time from a change to the new par on the
// screen, on every shipped level. Reports; asserts nothing about time.
//
//   node solver_bench.mjs

import { execFile } from 'node:child_process';
import { readdir, readFile } from 'node:fs/promises';
import { join } from 'node:path';
import { promisify } from 'node:util';
import { kLevelTool, kSource, launch, startServer } from './harness.mjs';

const run = promisify(execFile);
const { server, url } = await startServer();
const chromium = await launch();
const context = await chromium.newContext();

// Milliseconds of a native solve, the process's start included.
async function native(path, fair) {
  const started = performance.now();
  await run(kLevelTool, ['solve', path, '--grid', '20', ...(fair ? ['--fair'] : [])])
    .catch((e) => { if (e.code !== 1) throw e; });
  return performance.now() - started;
}

try {
  const page = await context.newPage();
  await page.goto(url + 'editor.html');
  await page.waitForFunction(() => document.body.dataset.state === 'ready');
  const names = (await readdir(join(kSource, 'res/lvl'))).filter((n) => n.endsWith('.lvl'))
    .sort((a, b) => parseInt(a) - parseInt(b));
  console.log('| Level | Native exact + fair (ms) | WebAssembly exact + fair (ms) | Ratio | ' +
              'States exact / fair | Solver memory exact / fair (MiB) |');
  console.log('|---|---|---|---|---|---|');
  let nativeAll = 0, webAll = 0;
  for (const name of names) {
    const path = join(kSource, 'res/lvl', name);
    const bytes = [...await readFile(path)];
    const n = (await native(path, false)) + (await native(path, true));
    const { w, states, peak } = await page.evaluate(async (data) => {
      const tools = await loadLevelTools();
      const started = performance.now();
      const exact = tools.solve(Uint8Array.from(data), false);
      const fair = tools.solve(Uint8Array.from(data), true);
      return { w: performance.now() - started, states: `${exact.states} / ${fair.states}`,
               peak: `${(exact.peakBytes / 1048576).toFixed(1)} / ${(fair.peakBytes / 1048576).toFixed(1)}` };
    }, bytes);
    nativeAll += n;
    webAll += w;
    console.log(`| ${parseInt(name)} | ${n.toFixed(0)} | ${w.toFixed(0)} | ${(w / n).toFixed(2)} | ${states} | ${peak} |`);
  }
  console.log(`| all | ${nativeAll.toFixed(0)} | ${webAll.toFixed(0)} | ${(webAll / nativeAll).toFixed(2)} | | |`);

  // The editor on every shipped level: a change (one more end, far off every path) until the par
  // it brings is shown, as the page measures it from the change to the par and fair par on
  // screen, then to the difficulty. Then two changes in quick succession, the second while the
  // first is still being solved on all but the quickest levels: its time includes cancelling the
  // first and starting the spare worker.
  console.log('\n| Level | Change to par and fair par (ms) | To the difficulty (ms) | ' +
              'Second change while solving, to par (ms) |');
  console.log('|---|---|---|---|');
  const times = [];
  for (const name of names) {
    const level = parseInt(name);
    const code = (await readFile(join(kSource, 'res/lvl', name))).toString('base64url');
    await page.goto(url + 'editor.html#level=' + code);
    await page.reload();
    await page.waitForFunction(() => document.body.dataset.solver === 'done', null,
                               { timeout: 120000 });
    const box = await page.locator('#overlay').boundingBox();
    const at = (x, y) => [box.x + x * box.width / 640, box.y + y * box.height / 640];
    await page.click('#tool-end');
    await page.mouse.click(...at(620, 620));
    await page.waitForFunction(() => document.body.dataset.solver === 'done', null,
                               { timeout: 120000 });
    const one = await page.evaluate(() => [document.body.dataset.solveMs,
                                           document.body.dataset.difficultyMs]);
    await page.mouse.click(...at(620, 20));
    await page.mouse.click(...at(20, 620));
    await page.waitForFunction(() => document.body.dataset.solver === 'done', null,
                               { timeout: 120000 });
    const second = await page.evaluate(() => document.body.dataset.solveMs);
    times.push(Number(one[0]), Number(second));
    console.log(`| ${level} | ${one[0]} | ${one[1]} | ${second} |`);
  }
  console.log(`\nSlowest change to par: ${Math.max(...times)} ms`);

  // What a worker started for a change would cost before its first answer: its module loading,
  // against a worker already warm (the editor keeps a spare for the change that cancels a run).
  const startup = await page.evaluate(async (data) => {
    const ask = (worker, id) => new Promise((done) => {
      const asked = performance.now();
      worker.onmessage = ({ data: d }) => { if (d.exact) done(performance.now() - asked); };
      worker.postMessage({ id, bytes: Uint8Array.from(data) });
    });
    const cold = [], warm = [];
    for (let i = 0; i < 5; ++i) {
      const worker = new Worker('level_worker.js');
      cold.push(await ask(worker, 1));
      warm.push(await ask(worker, 2));
      worker.terminate();
    }
    const median = (v) => v.sort((a, b) => a - b)[2].toFixed(0);
    return { cold: median(cold), warm: median(warm) };
  }, [...await readFile(join(kSource, 'res/lvl/1.lvl'))]);
  console.log(`Level 1's par from a new worker: ${startup.cold} ms; from a warm one: ` +
              `${startup.warm} ms (medians of 5)`);
} finally {
  await chromium.close();
  server.close();
}
