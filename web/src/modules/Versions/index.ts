// The versions screen of a course project: comparing two versions of a picture.
export * from './compare';
export { VersionsScreen, type VersionsScreenProps } from './VersionsScreen';
export { CompareView, modesOf, type CompareViewProps, type Look, type Mode, type Side } from './CompareView';
export { roomSource, versionLabel, fileText, failText, type PictureSource, type Version, type FileAnswer } from './source';
