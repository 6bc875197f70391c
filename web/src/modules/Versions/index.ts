// The versions screen of a course project: comparing two versions of a picture.
export * from './compare';
export { VersionsScreen, type VersionsScreenProps } from './VersionsScreen';
export { CompareView, modesOf, type CompareViewProps, type Look, type Mode, type Side } from './CompareView';
export { roomSource, versionLabel, fileText, failText, type PictureSource, type Version, type FileAnswer } from '../../frame/versionSource';

// What this module offers other screens, loaded for them by the App.
declare module '../../frame/parts' {
  interface Parts {
    CompareView: typeof import('./CompareView').CompareView;
    VersionsScreen: typeof import('./VersionsScreen').VersionsScreen;
  }
}
