// The Markup screen: sheets of trace over a frozen picture of a tool.
export type { MarkupProps } from './Markup';
// The screen itself loads when first shown: the frame and the room hold only this.
export const loadMarkup = () => import('./Markup');
export { markKey, type AiMarkup } from './sheet';
export { MarkupOutlet } from './Outlet';

// What this module offers other screens, loaded for them by the App.
declare module '../../frame/parts' {
  interface Parts {
    Markup: typeof import('./Markup').Markup;
  }
}
