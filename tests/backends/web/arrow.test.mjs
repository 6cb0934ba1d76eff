// The page's arrow at the device pixel ratios of screens in use: after the pointer has gone
// round in circles, nothing is left on the arrow's layer outside the arrow where it is now.
// (engines.test.mjs does the same in Firefox and WebKit.)

import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { GamePage, arrowPixels, circle, kArrow, servedPage } from './harness.mjs';

const served = servedPage();

describe('the arrow', () => {
  for (const ratio of [1, 2, 3]) {
    test(`at a device pixel ratio of ${ratio} it leaves nothing behind`, async () => {
      const context = await served.chromium.newContext({ deviceScaleFactor: ratio });
      try {
        const game = await GamePage.open(context, served.url);
        await game.capture();
        for (let round = 0; round < 3; ++round) {
          for (const [dx, dy] of circle(60, 24)) await game.move(dx, dy);
        }
        // Round and back at level 1's start.
        assert.deepEqual(await game.page.evaluate(() => skerrilan.ask('pointer')), [160, 320]);
        const pixels = await game.page.evaluate(arrowPixels, kArrow);
        assert.equal(pixels.side, 640 * ratio, 'the layer has the picture\'s device pixels');
        assert.ok(pixels.inside > 0, 'the arrow is drawn');
        assert.equal(pixels.outside, 0, 'pixels left outside the arrow');
      } finally {
        await context.close();
      }
    });
  }
});
