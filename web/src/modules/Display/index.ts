export { Display } from './Display';
export { localTheme, themeComfort, STARTS } from './choices';

// What this module offers other screens, loaded for them by the App.
declare module '../../frame/parts' {
  interface Parts {
    Display: typeof import('./Display').Display;
  }
}
