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
  var about = 'A shared level; the level you reached is left as it is. ';
  par.textContent = about + 'Finding its par…';
  par.hidden = false;
  Module.onBadLink = function (problem) {
    document.getElementById('hint').textContent = 'This link holds no level: ' + problem;
    par.hidden = true;
  };
  var worker = new Worker('level_worker.js');
  var exact = null;
  worker.onmessage = function (event) {
    var data = event.data;
    if (data.problem) {
      par.hidden = true;
      worker.terminate();
      return;
    }
    if (data.exact) exact = data.exact;
    if (!exact.found) {
      par.textContent = about + 'The solver found no solution within the bounds.';
    } else {
      par.textContent = about + 'Par ' + exact.par +
          (data.fair ? (data.fair.found ? ', fair par ' + data.fair.par : ', no fair solution') : '') +
          '.';
    }
    if (data.fair) worker.terminate();
  };
  worker.postMessage({ id: 1, code: match[1] });
})();
