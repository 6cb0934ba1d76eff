// The static-site release as a web host serves it: tools/make-release --web's zip unpacked below
// a sub-path of a plain static server (Python's), level 1 played there, then again offline.

import { after, before, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFile, spawn } from 'node:child_process';
import { mkdir, mkdtemp, readdir, readFile, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { basename, join } from 'node:path';
import { promisify } from 'node:util';
import { GamePage, desktopFrame, difference, kSource, launch, levelText } from './harness.mjs';

const run = promisify(execFile);
let chromium, work;
before(async () => {
  chromium = await launch();
  work = await mkdtemp(join(tmpdir(), 'skerrilan-release-'));
});
after(async () => {
  await chromium.close();
  await rm(work, { recursive: true, force: true });
});

// Python's static server on a free port, serving root; resolves once it listens.
function staticServer(root) {
  const child = spawn('python3', ['-u', '-m', 'http.server', '0', '--bind', '127.0.0.1',
                                  '--directory', root], { stdio: ['ignore', 'pipe', 'pipe'] });
  return new Promise((done, fail) => {
    let out = '';
    child.stdout.on('data', (d) => {
      out += d;
      const port = /port (\d+)/.exec(out);
      if (port) done({ child, port: Number(port[1]) });
    });
    child.once('exit', (code) => fail(new Error(`python3 -m http.server ended (${code}): ${out}`)));
  });
}

test('the released site plays level 1 from a sub-path of a static host, and then offline',
     async () => {
  const { stdout } = await run(join(kSource, 'tools/make-release'), ['--web'],
                               { maxBuffer: 1 << 24 });
  const version = /^project\(skerrilan VERSION (\S+) /m.exec(
    await readFile(join(kSource, 'CMakeLists.txt'), 'utf8'))[1];
  const zip = stdout.trim().split('\n').find((l) => l.endsWith('.zip'));
  assert.equal(basename(zip), `skerrilan-${version}-web.zip`, 'versioned as the desktop releases');

  const root = join(work, 'host');
  await mkdir(join(root, 'games'), { recursive: true });
  await run('unzip', ['-q', join(kSource, zip), '-d', join(root, 'games')]);
  const folder = `skerrilan-${version}-web`;
  assert.deepEqual(await readdir(join(root, 'games')), [folder], 'one folder in the zip');
  const files = await readdir(join(root, 'games', folder));
  for (const f of ['index.html', 'editor.html', 'sw.js', 'manifest.webmanifest', 'skerrilan.wasm']) {
    assert.ok(files.includes(f), f);
  }
  // Nothing names the host's root.
  for (const f of files.filter((n) => /\.(html|js|webmanifest)$/.test(n) && !/^(skerrilan|level-tools)\.js$/.test(n))) {
    const text = await readFile(join(root, 'games', folder, f), 'utf8');
    assert.doesNotMatch(text, /(src|href)="\/|['"]\/[a-z]/i, `${f} has only relative URLs`);
  }

  const { child, port } = await staticServer(root);
  const context = await chromium.newContext();
  try {
    const url = `http://127.0.0.1:${port}/games/${folder}/`;
    const wasm = await fetch(url + 'skerrilan.wasm');
    assert.equal(wasm.headers.get('content-type'), 'application/wasm');
    const game = await GamePage.open(context, url);
    const kFinish1 = [[320, 0], [0, 0, 1], [0, 0, 1]];
    await game.capture();
    await game.play(kFinish1);
    assert.equal(await game.stored(), levelText(2));
    const scope = await game.page.evaluate(async () => (await navigator.serviceWorker.ready).scope);
    assert.equal(scope, url, 'the offline copy covers the folder');
    const manifest = await game.page.evaluate(async () => {
      const link = document.querySelector('link[rel=manifest]').href;
      const m = await (await fetch(link)).json();
      return new URL(m.start_url, link).href;
    });
    assert.equal(manifest, url, 'the home screen opens the folder');
    // Cached once the service worker is in charge.
    for (let i = 0; i < 200 && !(await game.page.evaluate(async () =>
      (await caches.keys()).length === 1 && !!navigator.serviceWorker.controller)); ++i) {
      if (i === 20) await game.reload();
      await game.page.waitForTimeout(50);
    }

    child.kill();
    await context.setOffline(true);
    // Level 1 again: the run stopped (which stores level 2), and then the progress forgotten.
    await game.escape();
    await game.page.evaluate((name) => localStorage.removeItem(name), 'skerrilan.progress');
    await game.reload();
    // The browser refuses to capture again within a moment of its own release.
    await game.page.waitForTimeout(1500);
    assert.equal(await game.state(), 'ready');
    await game.capture();
    await game.play(kFinish1);
    assert.equal(await game.stored(), levelText(2), 'played offline');
    assert.equal(difference(await game.pixels(), await desktopFrame(kFinish1)), null);
    assert.deepEqual(game.console.filter((l) => /error/i.test(l)), []);
  } finally {
    await context.close();
    child.kill();
  }
});
