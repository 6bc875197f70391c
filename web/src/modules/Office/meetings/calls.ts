// The meetings client: the meetings and committees calls below the unit, through the Office's send step.
import { MEETING_PAPERS, saveServerFile } from '../../../frame/exports';
import { officeCall, seg } from '../model';

type B = Record<string, unknown>;
const m = (id: unknown) => `/meetings/${seg(id)}`;

export const meetings = {
  committees: () => officeCall('GET', '/committees'),
  ai: (series: unknown, on: boolean) => officeCall('PUT', `/committees/${seg(series)}/ai`, { on }),
  list: () => officeCall('GET', '/meetings'),
  find: (text: string) => officeCall('GET', `/meetings/find?q=${encodeURIComponent(text)}`),
  plan: (body: B) => officeCall('POST', '/meetings', body),
  get: (id: unknown) => officeCall('GET', m(id)),
  edit: (id: unknown, body: B) => officeCall('PUT', m(id), body),
  send: (id: unknown) => officeCall('POST', `${m(id)}/send`, {}),
  itemAdd: (id: unknown, body: B) => officeCall('POST', `${m(id)}/items`, body),
  itemEdit: (id: unknown, item: unknown, body: B) => officeCall('PUT', `${m(id)}/items/${seg(item)}`, body),
  itemWithdraw: (id: unknown, item: unknown) => officeCall('DELETE', `${m(id)}/items/${seg(item)}`),
  paperAdd: (id: unknown, item: unknown, name: string, data: string) => officeCall('POST', `${m(id)}/items/${seg(item)}/papers`, { name, data }),
  paper: (id: unknown, paper: unknown) => officeCall('GET', `${m(id)}/papers/${seg(paper)}`),
  paperDelete: (id: unknown, paper: unknown) => officeCall('DELETE', `${m(id)}/papers/${seg(paper)}`),
  attendance: (id: unknown, marks: Record<string, string>) => officeCall('PUT', `${m(id)}/attendance`, { marks }),
  actionAdd: (id: unknown, body: B) => officeCall('POST', `${m(id)}/actions`, body),
  action: (action: unknown, state: string) => officeCall('PUT', `/actions/${seg(action)}`, { state }),
  held: (id: unknown) => officeCall('POST', `${m(id)}/held`, {}),
  minutes: (id: unknown, ai: boolean) => officeCall('POST', `${m(id)}/minutes`, { ai }),
  line: (id: unknown, line: unknown, body: B) => officeCall('PUT', `${m(id)}/minutes/${seg(line)}`, body),
  minutesSend: (id: unknown) => officeCall('POST', `${m(id)}/minutes/send`, {}),
  correct: (id: unknown, line: unknown, words: string) => officeCall('POST', `${m(id)}/corrections`, { line, words }),
  answer: (id: unknown, correction: unknown, body: B) => officeCall('PUT', `${m(id)}/corrections/${seg(correction)}`, body),
  version: (id: unknown, body: B) => officeCall('POST', `${m(id)}/version`, body),
  captions: (id: unknown, body: B) => officeCall('PUT', `${m(id)}/captions`, body),
  undo: (id: unknown) => officeCall('POST', `/undo/${seg(id)}`, {}),
};

export const PAPERS_FOLDER = MEETING_PAPERS;

/** A paper is a file the server names: kept under its cleaned name, a repeat numbered instead of replacing it. */
export const savePaper = (name: string, base64: string): Promise<string> => saveServerFile(PAPERS_FOLDER, name, base64);
