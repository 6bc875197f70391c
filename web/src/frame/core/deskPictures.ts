// Pictures of views and the dated moments of a room's desk (src/windows/desk_pictures.cpp, src/coursework/desk_snapshots.cpp).
import { call } from './call';

/** A JPEG data address of the pane, or null. */
export const snapshotPane = (key: string) => call<string | null>('snapshot_pane', { key });
export const snapshotTool = (toolId: string) => call<string | null>('snapshot_tool', { toolId });
export const deskMoments = (room: string) => call<unknown>('desk_moments', { room });
export const deskMoment = (room: string, tool: string, at: number) => call<string | null>('desk_moment', { room, tool, at });
export const loadSnapshots = (keys: readonly string[]) => call<unknown>('load_snapshots', { keys });
