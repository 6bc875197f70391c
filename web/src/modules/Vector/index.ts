// Vector mode of the Easel: exact paths on an artboard of real size, kept as clean SVG.
export { VectorEasel, type VectorEaselProps, type VectorHandle } from './VectorEasel';
export { readVectorScene, vectorScene, cleanSvg } from './scene';

// What this module offers other screens, loaded for them by the App.
declare module '../../frame/parts' {
  interface Parts {
    VectorEasel: typeof import('./VectorEasel').VectorEasel;
  }
}
