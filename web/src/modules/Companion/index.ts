// The companion (Qovi): the week pages screen and its pure parts.
export { QoviPage, type QoviPageProps } from './QoviPage';
// The AI map of a course design, drawn on the teachers' course pages.
export { AiCourseDesignMap } from './AiMap';
// The teacher's companion, and the lifted lines panel of the growing page
export { TeachingPages, type TeachingPagesProps } from './TeachingPages';
export { LiftedLinesPanel } from './GrowingPanel';
export { GrowingPage } from './GrowingPage';
export { AiMapScreen } from './TrailMapViews';
// Mounted inside the evidence pack: the AI map's lift panel and declaration, the lifted decisions
export { AiLiftPanel, AiDeclaration } from './AiMap';
export { LiftedDecisions, TrailScreen } from './TrailPages';
export { packDecisions, writePackDecisions } from '../../frame/trailPack';
// A brief page's Decisions tab, and the teachers' way to the shared trails of a course's briefs
export { BriefTabs, TrailBriefLinks } from './BriefDecisions';
// What a brief page offers the trail to link to, and a note on the work as a decision's prompt
export { noteStart, workLinks, useCourseReadings, type NoteLike, type TakeLike } from '../../frame/trailLinks';

// What this module offers other screens, loaded for them by the App.
declare module '../../frame/parts' {
  interface Parts {
    AiDeclaration: typeof import('./AiMap').AiDeclaration;
    AiLiftPanel: typeof import('./AiMap').AiLiftPanel;
    LiftedDecisions: typeof import('./TrailPages').LiftedDecisions;
    TrailScreen: typeof import('./TrailPages').TrailScreen;
    AiCourseDesignMap: typeof import('./AiMap').AiCourseDesignMap;
    BriefTabs: typeof import('./BriefDecisions').BriefTabs;
    GrowingPage: typeof import('./GrowingPage').GrowingPage;
    TrailBriefLinks: typeof import('./BriefDecisions').TrailBriefLinks;
  }
}
