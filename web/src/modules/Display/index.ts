export { Display } from './Display';
export { localTheme, themeComfort, STARTS } from './choices';
