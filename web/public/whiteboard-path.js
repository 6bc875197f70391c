// Tells the whiteboard library that its fonts are in the app's own asset folder beside this script.
(function () {
  var me = document.currentScript;
  var here = me && me.src ? me.src : location.href;
  window.EXCALIDRAW_ASSET_PATH = here.slice(0, here.lastIndexOf('/') + 1) + 'excalidraw-assets/';
})();
