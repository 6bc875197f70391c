// The Office's calls for new courses, exams and people records, through the same send step as the board's calls.
import { officeCall, seg, termOf, withUndo } from '../model';

const t = (term?: string) => seg(term || termOf());

export const courseCalls = {
  newCourses: () => officeCall('GET', '/newcourses'),
  decide: (id: unknown, decision: Record<string, unknown>) => withUndo(() => officeCall('POST', `/newcourses/${seg(id)}/decision`, decision)),
  code: (id: unknown, code: string) => withUndo(() => officeCall('PUT', `/newcourses/${seg(id)}/code`, { code })),
  exams: (draft: string, term?: string) => officeCall('GET', `/terms/${t(term)}/exams?draft=${seg(draft)}`),
  setExam: (body: { off: string; kind: string | null; week?: number; draft: string }, term?: string) =>
    withUndo(() => officeCall<{ undo?: unknown }>('PUT', `/terms/${t(term)}/exams`, body)),
  records: () => officeCall('GET', '/people'),
  setRecord: (id: unknown, record: Record<string, unknown>) => withUndo(() => officeCall<{ undo?: unknown }>('PUT', `/people/${seg(id)}/record`, record)),
  unavailableAnswer: (id: unknown, ok: boolean) => withUndo(() => officeCall<{ undo?: unknown }>('POST', `/unavailable/${seg(id)}`, { ok })),
  unavailableRemove: (id: unknown) => withUndo(() => officeCall<{ undo?: unknown }>('DELETE', `/unavailable/${seg(id)}`)),
};
