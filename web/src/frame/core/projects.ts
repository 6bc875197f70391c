// Course projects on the code host and the code reader (src/coursework/course_projects.cpp).
import { call } from './call';

export interface ProjectAsk {
  owner: string;
  repo: string;
  what: string;
  path?: string;
  sha?: string;
  page?: number;
}

export const kelmProject = (ask: ProjectAsk) => call<unknown>('kelm_project', { ...ask });
export const projectPictures = (room: string) => call<unknown>('project_pictures', { room });
export const projectVersions = (room: string, path: string) => call<unknown>('project_versions', { room, path });
export const projectFile = <File = unknown>(room: string, path: string, sha: string) => call<File>('project_file', { room, path, sha });
export const codeReaderReady = () => call<unknown>('code_reader_ready');
