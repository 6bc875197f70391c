// The Kelmhub project pages of the new appearance.
export { KelmhubScreen } from './Kelmhub';
export { ProjectsPage, type ProjectsPageProps } from './ProjectsPage';
export { ProjectPage, type ProjectPageProps, type Tab } from './ProjectPage';
export { openClassic, answerClassic, openInTool, kelmhubLookIsNew, LOOK_KEY } from './classic';
export * from './rules';
export { readerReady, projectInfo } from './data';

// What this module offers other screens, loaded for them by the App.
declare module '../../frame/parts' {
  interface Parts {
    ProjectsModule: typeof import('./index');
    ProjectPage: typeof import('./ProjectPage').ProjectPage;
  }
}
