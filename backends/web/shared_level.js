// The page on a shared level (#level=CODE): the par beside the picture once the solver's worker
// has it, and why a code is no level, set as text. Opening another link reloads the page.
'use strict';
(function () {
  var match = /^#level=(.*)$/.exec(location.hash);
  window.addEventListener('hashchange', function () {
    location.reload();
  });
  if (!match) return;
  var par = document.getElementById('par');
  Module.onBadLink = function (problem) {
    document.getElementById('hint').textContent = 'This link holds no level: ' + problem;
  };
  var worker = new Worker('level_worker.js');
  var exact = null;
  worker.onmessage = function (event) {
    var data = event.data;
    if (data.problem) {
      worker.terminate();
      return;
    }
    if (data.exact) exact = data.exact;
    if (!exact.found) {
      par.textContent = 'A shared level: no solution within the bounds.';
    } else {
      par.textContent = 'A shared level. Par ' + exact.par +
          (data.fair ? (data.fair.found ? ', fair par ' + data.fair.par : ', no fair solution') : '') +
          '.';
    }
    par.hidden = false;
    if (data.fair) worker.terminate();
  };
  worker.postMessage({ id: 1, code: match[1] });
})();
