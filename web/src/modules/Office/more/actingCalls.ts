// The acting-Head order, tenure renewal and weeks not available, through the Office's one send step.
import { officeCall, seg, withUndo } from '../model';

export const actingCalls = {
  acting: (o: { person: unknown; from: string; until: string; order: string }) =>
    withUndo(() => officeCall<{ told?: unknown; undo?: unknown }>('PUT', '/roles', { ...o, role: 'head', acting: true })),
  endActing: (row: unknown) => withUndo(() => officeCall<{ undo?: unknown }>('PUT', '/roles', { row, remove: true })),
  renew: (id: unknown, until: string) => withUndo(() => officeCall<{ undo?: unknown; told?: unknown }>('POST', `/people/${seg(id)}/renew`, until ? { until } : {})),
  unavailable: (id: unknown, term: string, weeks: number[]) =>
    withUndo(() => officeCall<{ undo?: unknown }>('POST', `/people/${seg(id)}/unavailable`, { term, weeks })),
};
