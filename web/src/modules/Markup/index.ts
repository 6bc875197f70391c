// The Markup screen: sheets of trace over a frozen picture of a tool.
export { Markup, type MarkupProps } from './Markup';
export { markKey, type AiMarkup } from './sheet';
export { MarkupOutlet } from './Outlet';
