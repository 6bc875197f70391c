// jsdom has no 2D canvas; the vector library asks for one while it loads. A context that draws nothing stands in,
// so the geometry (which never needs pixels) runs as in the page. Import this before the library.
const noop = () => {};
const context = new Proxy({} as Record<string | symbol, unknown>, {
  get: (t, k) => (k in t ? t[k] : k === 'measureText' ? () => ({ width: 10 }) : k === 'getImageData' ? () => ({ data: new Uint8ClampedArray(4) }) : noop),
  set: (t, k, v) => {
    t[k] = v;
    return true;
  },
});
HTMLCanvasElement.prototype.getContext = (() => context) as never;
