// Where the Office's calls go: the course server, or (development builds only) the sample server in the page.
export type OfficeSource = 'server' | 'fixture';

export const SOURCE_KEY = 'kelm-office.source';

export function officeSource(): OfficeSource {
  if (!import.meta.env.DEV) return 'server';
  if (import.meta.env.VITE_KELM_OFFICE_SOURCE === 'fixture') return 'fixture';
  try {
    return localStorage.getItem(SOURCE_KEY) === 'fixture' ? 'fixture' : 'server';
  } catch {
    return 'server';
  }
}
