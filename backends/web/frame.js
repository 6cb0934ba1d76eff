// The game's frame where it runs: in the page's worker (game_worker.js) or, where a browser cannot
// draw in a worker, on the page's own thread. It readies the module (skerrilan.js) on the canvases
// the page handed over, hands it the page's events, draws the arrow, keeps the page's copy of the
// stored values, and answers the page's questions.
/* exported skerrilanFrame */
/* global HEAPF64, lengthBytesUTF8, stringToUTF8 */
'use strict';

// The module's settings, which skerrilan.js reads as it loads.
var Module;

// init: {screen, pointer: the picture's and the arrow's canvases (or their OffscreenCanvases),
// says: the names of the page's handlers for what the game tells it (Module.onState, ...),
// hash: the page's location.hash, stored: {values: {name: text or null}} or {refused: reason},
// view: [device pixel ratio, the picture's CSS width, its width in whole CSS pixels]}. toPage(message, transfer) reaches the page.
// Gives the function that takes the page's messages (index.html names them).
function skerrilanFrame(init, toPage) {
  var view = init.view;
  // The page's copy of its localStorage: a worker has none. The page stores what is set and sends
  // every value anew where it may have changed (another tab, or before a run may start).
  var store = {
    values: init.stored.values || {},
    refused: init.stored.refused || null,
    kept: null,  // what the page stored itself as it was left
    get: function (name) {
      if (this.refused) throw new Error(this.refused);
      return name in this.values ? this.values[name] : null;
    },
    set: function (name, value) {
      this.values[name] = value;
      if (this.kept && this.kept[0] === name && this.kept[1] === value) return;
      toPage(['set', name, value]);
    },
  };
  function takeStored(stored) {
    store.values = stored.values || {};
    store.refused = stored.refused || null;
  }

  // The arrow, 12 x 19 CSS pixels, its tip on the position. Its joins are round: a mitred tip
  // reaches out of the box the arrow is cleared in, and leaves specks where it was.
  var arrowPoints = [[0.5, 0.5], [0.5, 16], [4.5, 12.5], [7.5, 18.5], [9.5, 17.5], [6.5, 11.5],
                     [11.5, 11.5]];
  var arrow = new Path2D('M' + arrowPoints.map(function (p) { return p.join(' '); }).join(' L') +
                         ' Z');
  var arrowLine = 1;
  // What the stroke covers, in CSS pixels from the tip: the points and half the line around them.
  var arrowBox = [0, 1].map(function (axis) {
    var values = arrowPoints.map(function (p) { return p[axis]; });
    return [Math.min.apply(null, values) - arrowLine / 2, Math.max.apply(null, values) + arrowLine / 2];
  });
  var pointerView = init.pointer;
  var pen = pointerView.getContext('2d');
  var pointerAt = null;
  var drawn = null;  // the device pixels the arrow covers now
  // The layer matches the picture's device pixels, so the arrow stays sharp at any size.
  function fitPointer() {
    var side = Math.round(view[2] * view[0]);
    if (pointerView.width !== side) {
      pointerView.width = side;
      pointerView.height = side;
      drawn = null;
    }
  }
  // Game pixels to the picture's device pixels; only the arrow's old and new boxes change.
  function placePointer() {
    if (!pointerAt) return;
    fitPointer();
    var ratio = view[0];
    var scale = pointerView.width / 640;
    var x = Math.round(pointerAt[0] * scale), y = Math.round(pointerAt[1] * scale);
    if (drawn) pen.clearRect(drawn[0], drawn[1], drawn[2], drawn[3]);
    else pen.clearRect(0, 0, pointerView.width, pointerView.height);
    pen.setTransform(ratio, 0, 0, ratio, x, y);
    pen.fillStyle = '#fff';
    pen.strokeStyle = '#000';
    pen.lineWidth = arrowLine;
    pen.lineJoin = 'round';
    pen.fill(arrow);
    pen.stroke(arrow);
    pen.setTransform(1, 0, 0, 1, 0, 0);
    // The covered box in whole device pixels, and one more each way for the smoothed edge.
    var x0 = x + Math.floor(arrowBox[0][0] * ratio) - 1, y0 = y + Math.floor(arrowBox[1][0] * ratio) - 1;
    drawn = [x0, y0, x + Math.ceil(arrowBox[0][1] * ratio) + 1 - x0,
             y + Math.ceil(arrowBox[1][1] * ratio) + 1 - y0];
  }

  // What the game tells the page.
  var tell = function (name) {
    return function () { toPage(['on', name, Array.prototype.slice.call(arguments)]); };
  };
  // Events wait in here until the game has started.
  var waiting = [];
  var page = 0;
  Module = {
    skerrilanScreen: init.screen,
    skerrilanHash: init.hash,
    skerrilanStore: store,
    onState: function (state) {
      // Each run starts on a cleared layer.
      if (state === 'playing') drawn = null;
      toPage(['on', 'onState', [state]]);
    },
    onLeave: function (name, value) { toPage(['leave', value === null ? null : [name, value]]); },
    onKeys: function (table) { toPage(['keys', table]); },
    onPointer: function (x, y) {
      pointerAt = [x, y];
      placePointer();
    },
    print: function (text) { toPage(['print', 'log', text]); },
    printErr: function (text) { toPage(['print', 'warn', text]); },
    skerrilanStarted: function () {
      page = Module.skerrilanPageAt;
      Module._skerrilan_page_shown_width(page, view[1]);
      var events = waiting;
      waiting = null;
      events.forEach(take);
    },
  };

  // The rest of what the game tells the page goes to the page's handlers of those names.
  init.says.forEach(function (name) {
    if (!Module[name]) Module[name] = tell(name);
  });

  function withString(text, use) {
    var size = lengthBytesUTF8(text) + 1;
    var p = Module._malloc(size);
    stringToUTF8(text, p, size);
    try {
      return use(p);
    } finally {
      Module._free(p);
    }
  }

  // The page's questions, for its tests and figures.
  var questions = {
    frames: function () { return Module._skerrilan_frames(); },
    stepMs: function () { return Module._skerrilan_step_ms(); },
    puts: function () { return Module._skerrilan_puts(); },
    hintUsed: function () { return Module._skerrilan_hint_used(); },
    timeFrames: function (on) { Module._skerrilan_time_frames(on ? 1 : 0); },
    frameStarts: function () {
      var at = Module._skerrilan_frame_starts() / 8;
      return Array.from(HEAPF64.subarray(at, at + Module._skerrilan_frame_start_count()));
    },
    // The picture's pixels, RGBA, and what draws them.
    pixels: function () {
      var context = Module.skerrilanPage && Module.skerrilanPage.context;
      return context ? context.getImageData(0, 0, 640, 640).data : new Uint8ClampedArray(640 * 640 * 4);
    },
    context: function () {
      var context = Module.skerrilanPage && Module.skerrilanPage.context;
      return context ? context.constructor.name : null;
    },
    // The arrow's layer: where the game has the pointer, the layer's side and its pixels.
    arrow: function () {
      return { at: pointerAt, side: pointerView.width,
               data: pen.getImageData(0, 0, pointerView.width, pointerView.height).data };
    },
    pointer: function () { return pointerAt; },
  };

  function take(m) {
    if (m[0] === 's') {
      takeStored(m[1]);
      return;
    }
    if (m[0] === 'v') {
      view = m.slice(1);
      placePointer();
      if (!waiting) Module._skerrilan_page_shown_width(page, view[1]);
      return;
    }
    if (waiting) {
      waiting.push(m);
      return;
    }
    if (m[0] === 'q') {
      var answer = questions[m[2]](m[3]);
      toPage(['a', m[1], answer], answer && answer.buffer ? [answer.buffer]
                                  : answer && answer.data ? [answer.data.buffer] : []);
      return;
    }
    switch (m[0]) {
      case 'm': Module._skerrilan_page_mouse_by(page, m[1], m[2]); break;
      case 'b': Module._skerrilan_page_button(page, m[1], m[2]); break;
      case 'c': Module._skerrilan_page_capture_click(page); break;
      case 't': Module._skerrilan_page_touch(page, m[1], m[2], m[3], m[4], m[5]); break;
      case 'k':
        withString(m[1], function (key) { Module._skerrilan_page_key(page, key, m[2], m[3]); });
        break;
      case 'l': Module._skerrilan_page_lock(page, m[1] ? 1 : 0); break;
      case 'e': Module._skerrilan_stored_elsewhere(m[1] ? 1 : 0); break;
      case 'leave':
        // What the page stored as it went is not given to it again.
        store.kept = m[1];
        try {
          Module._skerrilan_page_leaving(page);
        } finally {
          store.kept = null;
        }
        break;
      case 'r':
        withString(m[1], function (name) {
          withString(m[2], function (value) {
            withString(m[3], function (reason) { Module._skerrilan_store_refused(name, value, reason); });
          });
        });
        break;
      case 'w':
        withString(m[1], function (name) { Module._skerrilan_store_kept(name); });
        break;
    }
  }
  return take;
}
