// The solver's figures: each shipped level solved (exact, then fair, at the shipped bounds) by
// the native level tool and by the WebAssembly module in headless Chromium, with the states and
// the memory the solver counts, and the editor's time from a change to the new par on the
// screen. Reports; asserts nothing about time.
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

  // The editor on a shipped level: a change (one more end, far off every path) until the par it
  // brings is shown, as the page measures it from the change to the worker's last answer.
  console.log('\n| Level | Change to new par in the editor (ms) |');
  console.log('|---|---|');
  for (const level of [1, 8, 16, 30]) {
    const code = (await readFile(join(kSource, 'res/lvl', `${level}.lvl`))).toString('base64url');
    await page.goto(url + 'editor.html#level=' + code);
    await page.reload();
    await page.waitForFunction(() => document.body.dataset.solver === 'done', null,
                               { timeout: 120000 });
    const box = await page.locator('#overlay').boundingBox();
    await page.click('#tool-end');
    await page.mouse.click(box.x + 620 * box.width / 640, box.y + 620 * box.height / 640);
    await page.waitForFunction(() => document.body.dataset.solver === 'done', null,
                               { timeout: 120000 });
    console.log(`| ${level} | ${await page.evaluate(() => document.body.dataset.solveMs)} |`);
  }
} finally {
  await chromium.close();
  server.close();
}
