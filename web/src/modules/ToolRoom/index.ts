// The room of a course tool or a Library package.
export { ToolRoom, type ToolRoomProps } from './ToolRoom';
export { openPackage, packageLooks, leaveRoom, leavePackage, openOutside, type Service, type LibItem } from './room';
