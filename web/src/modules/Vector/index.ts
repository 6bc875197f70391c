// Vector mode of the Easel: exact paths on an artboard of real size, kept as clean SVG.
export { VectorEasel, type VectorEaselProps, type VectorHandle } from './VectorEasel';
export { readVectorScene, vectorScene, cleanSvg } from './scene';
