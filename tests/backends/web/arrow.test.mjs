// The page's arrow at the device pixel ratios of screens in use: after the pointer has gone
// round in circles, nothing is left on the arrow's layer outside the arrow where it is now.

import { describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { GamePage, servedPage } from './harness.mjs';

const served = servedPage();

// Level 1's start, where the game places the pointer, and the arrow's size in CSS pixels.
const kStart = [160, 320];
const kArrow = [12, 19];

// Moves of whole pixels round a circle of the given radius, summing to nothing.
function circle(radius, steps) {
  const at = (i) => [Math.round(radius * Math.sin((2 * Math.PI * i) / steps)),
                     Math.round(radius - radius * Math.cos((2 * Math.PI * i) / steps))];
  return [...Array(steps).keys()].map((i) => {
    const [a, b] = [at(i), at(i + 1)];
    return [b[0] - a[0], b[1] - a[1]];
  });
}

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
        // The arrow's box: its tip on the pointer, one device pixel more each way for the
        // smoothed edge; the layer is the picture's size in device pixels.
        const stray = await game.page.evaluate(([[x, y], [w, h], r]) => {
          const data = pen.getImageData(0, 0, pointerView.width, pointerView.height).data;
          const scale = pointerView.width / 640;
          const x0 = Math.round(x * scale) - 1, y0 = Math.round(y * scale) - 1;
          const x1 = Math.round(x * scale) + Math.ceil(w * r) + 1;
          const y1 = Math.round(y * scale) + Math.ceil(h * r) + 1;
          let outside = 0, inside = 0;
          for (let i = 3; i < data.length; i += 4) {
            if (data[i] === 0) continue;
            const p = (i - 3) / 4, px = p % pointerView.width, py = Math.floor(p / pointerView.width);
            if (px < x0 || px >= x1 || py < y0 || py >= y1) ++outside;
            else ++inside;
          }
          return { outside, inside, side: pointerView.width };
        }, [kStart, kArrow, ratio]);
        assert.equal(stray.side, 640 * ratio, 'the layer has the picture\'s device pixels');
        assert.ok(stray.inside > 0, 'the arrow is drawn');
        assert.equal(stray.outside, 0, 'pixels left outside the arrow');
      } finally {
        await context.close();
      }
    });
  }
});
