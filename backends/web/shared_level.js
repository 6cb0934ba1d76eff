// The page on a shared level (#level=CODE): the par beside the picture once the solver's worker
// has it; the texts are the page's (index.html). Opening another link reloads the page.
/* global page, texts, showText */
'use strict';
(function () {
  var match = /^#level=(.*)$/.exec(location.hash);
  window.addEventListener('hashchange', function () {
    location.reload();
  });
  if (!match) return;
  page.par = texts.findingPar;
  showText();
  var worker = new Worker('level_worker.js');
  var exact = null;
  worker.onmessage = function (event) {
    var data = event.data;
    if (data.problem) {
      page.par = null;
      showText();
      worker.terminate();
      return;
    }
    if (data.exact) exact = data.exact;
    if (!exact.found) {
      page.par = texts.noSolution;
    } else {
      page.par = texts.par(exact.par, !data.fair ? undefined : data.fair.found ? data.fair.par : null);
    }
    showText();
    if (data.fair) worker.terminate();
  };
  worker.postMessage({ id: 1, code: match[1] });
})();
