// The juries' server calls: below the unit through the Office's send step, and the caller's own juries through the
// server call function directly.
import { api, errorText, isApiCode } from '../../../frame/apiCore';
import { JURY_WORK, saveServerFile } from '../../../frame/exports';
import { translate } from '../../../i18n/lang';
import { officeCall, officeSource, seg } from '../model';

const J = (id: unknown) => `/juries/${seg(id)}`;
const B = (term: string, batch: string) => `/terms/${seg(term)}/batch/${seg(batch)}/juries`;

export const juries = {
  terms: () => officeCall('GET', '/terms'),
  batches: (term: string) => officeCall('GET', `/terms/${seg(term)}/batch`),
  list: (term: string, batch: string, q?: string) => officeCall('GET', `${B(term, batch)}${q ? `?q=${encodeURIComponent(q)}` : ''}`),
  add: (term: string, batch: string, body: unknown) => officeCall('POST', B(term, batch), body),
  get: (id: unknown) => officeCall('GET', J(id)),
  edit: (id: unknown, body: unknown) => officeCall('PUT', J(id), body),
  split: (id: unknown) => officeCall('POST', `${J(id)}/split`, {}),
  fix: (id: unknown, fix: unknown) => officeCall('POST', `${J(id)}/fix`, { id: fix }),
  guestAdd: (id: unknown, body: unknown) => officeCall('POST', `${J(id)}/guests`, body),
  guestEdit: (id: unknown, guest: unknown, body: unknown) => officeCall('PUT', `${J(id)}/guests/${seg(guest)}`, body),
  guestAgain: (id: unknown, guest: unknown) => officeCall('PUT', `${J(id)}/guests/${seg(guest)}`, { again: true }),
  step: (id: unknown, what: 'send' | 'unsend' | 'order' | 'remind' | 'close') => officeCall('POST', `${J(id)}/${what}`, {}),
  share: (id: unknown, panel: unknown) => officeCall('POST', `${J(id)}/panels/${seg(panel)}/share`, {}),
  release: (id: unknown, panel: unknown, force: boolean) => officeCall('POST', `${J(id)}/panels/${seg(panel)}/release`, force ? { force: true } : {}),
  day: (id: unknown, panel: unknown) => officeCall('GET', `${J(id)}/panels/${seg(panel)}/day`),
  live: (id: unknown, panel: unknown, action: string, student?: unknown) =>
    officeCall('POST', `${J(id)}/panels/${seg(panel)}/live`, student === undefined ? { action } : { action, student }),
  note: (id: unknown, student: unknown, words: string) => officeCall('PUT', `${J(id)}/notes/${seg(student)}`, { words }),
  work: (id: unknown, student: unknown) => officeCall('GET', `${J(id)}/work/${seg(student)}`),
  file: (id: unknown, student: unknown, n: unknown) => officeCall('GET', `${J(id)}/work/${seg(student)}/${seg(n)}`),
  undo: (action: unknown) => officeCall('POST', `/undo/${seg(action)}`, {}),
  async mine(course?: string): Promise<unknown> {
    if (import.meta.env.DEV && officeSource() === 'fixture') return { today: [], asStudent: [], asJuror: [], asGuide: [] };
    return api(`/v1/juries/mine${course ? `?course=${encodeURIComponent(course)}` : ''}`);
  },
  captions: (jury: unknown, yes: boolean) => api(`/v1/juries/mine/${seg(jury)}/captions`, { method: 'PUT', body: { yes }, key: crypto.randomUUID() }),
};

export { JURY_WORK };

/** A handed-in file saved for the person in keep mode: the core cleans the name and numbers a repeat. */
export const saveWork = (name: string, base64: string): Promise<string> => saveServerFile(JURY_WORK, name, base64);

/** The words of a failed jury change: refused terms in the person's words, else the text without "Error: ". */
export function juryError(e: unknown): string {
  if (isApiCode(e, 'jury_terms_not_ready')) return translate('tt.j.termsRefused');
  return errorText(e).replace(/^Error: /, '');
}
