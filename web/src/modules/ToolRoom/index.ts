// The room of a course tool or a Library package.
export { ToolRoom, type ToolRoomProps } from './ToolRoom';
export { openPackage, packageLooks, leaveRoom, leavePackage, openOutside, type Service, type LibItem } from './room';

// What this module offers other screens, loaded for them by the App.
declare module '../../frame/parts' {
  interface Parts {
    ToolRoomModule: typeof import('./index');
  }
}
