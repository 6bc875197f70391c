// A room written out as one file (src/coursework/room_file.cpp).
import { call } from './call';

export const roomExport = (a: { user: string; room: string; title: string; project?: string | null }) =>
  call<unknown>('room_export', { user: a.user, room: a.room, title: a.title, project: a.project ?? null });
