export { UpdateBanner } from './UpdateBanner';
export { UpdatesGroup, freshnessText } from './UpdatesGroup';
export { bannerCheck, resetUpdatesForTest } from './banner';

// What this module offers other screens, loaded for them by the App.
declare module '../../frame/parts' {
  interface Parts {
    UpdateBanner: typeof import('./UpdateBanner').UpdateBanner;
    UpdatesGroup: typeof import('./UpdatesGroup').UpdatesGroup;
  }
}
