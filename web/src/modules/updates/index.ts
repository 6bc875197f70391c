export { UpdateBanner } from './UpdateBanner';
export { UpdatesGroup, freshnessText } from './UpdatesGroup';
export { bannerCheck, resetUpdatesForTest } from './banner';
