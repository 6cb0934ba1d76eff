// The page's worker: the game's frame off the page's thread (frame.js), on the canvases the page
// handed over. The page's first message readies it; every later one is an event for the game.
/* global skerrilanFrame */
'use strict';
importScripts('frame.js');

let take = null;
onmessage = ({ data }) => {
  if (take) {
    take(data);
    return;
  }
  take = skerrilanFrame(data[1], (message, transfer) => postMessage(message, transfer || []));
  importScripts('skerrilan.js');
};
