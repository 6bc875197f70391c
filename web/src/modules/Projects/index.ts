// The Kelmhub project pages of the new appearance.
export { KelmhubScreen } from './Kelmhub';
export { ProjectsPage, type ProjectsPageProps } from './ProjectsPage';
export { ProjectPage, type ProjectPageProps, type Tab } from './ProjectPage';
export { openClassic, answerClassic, openInTool, kelmhubLookIsNew, LOOK_KEY } from './classic';
export * from './rules';
export { readerReady, projectInfo } from './data';
