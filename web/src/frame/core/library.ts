// Packages of the tool library opened in a tool view, their questions and trials (src/library/open_package.cpp).
import { call } from './call';

export interface OpenPackage {
  id: string;
  trial?: boolean;
  lang?: string;
  theme?: string;
  scale?: unknown;
}

export const openPackage = (p: OpenPackage) => call<unknown>('open_package', { ...p });
export const libraryAnswer = (req: number) => call('library_answer', { req });
export const endTrial = (id: string) => call('end_trial', { id });
