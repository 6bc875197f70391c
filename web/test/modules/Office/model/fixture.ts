// Small made-up sheets for the Office tests.
import { boardData, type BoardData } from '../../../../src/modules/Office/model/board';
import { forgetTerms, setUnit, type Offering, type Sheet } from '../../../../src/modules/Office/model/model';
import { resetSample } from '../../../../src/modules/Office/sample/sample';
import { SOURCE_KEY } from '../../../../src/modules/Office/model/source';

export function off(id: string, code: string, more: Partial<Offering> = {}): Offering {
  return {
    id,
    code,
    title: `Title ${code}`,
    type: 'Course',
    block: 'studio_calendar',
    groups: ['B1'],
    fac: [`T ${id}`],
    venues: [`R ${id}`],
    w: 1,
    we: 2,
    slot: 'studio',
    hours: 30,
    hpw: 10,
    credit: { C: 3 },
    ...more,
  };
}

export function sheetOf(offerings: Offering[], more: Partial<Sheet> = {}): Sheet {
  const weeks = Array.from({ length: 15 }, (_, i) => ({
    n: i + 1,
    start: new Date(Date.UTC(2026, 7, 3 + 7 * i)).toISOString().slice(0, 10),
    end: new Date(Date.UTC(2026, 7, 8 + 7 * i)).toISOString().slice(0, 10),
    days: i === 7 ? null : 4,
    note: '',
    hol: i === 3 ? [{ d: '2026-08-26', t: 'Harvest Day' }] : [],
  }));
  return {
    term: { id: 't', name: 'Autumn 2026', start: '2026-08-03', end: '2026-11-13' },
    source: '',
    weeks,
    groups: ['B1', 'B2', 'BDes 3rd Sem', 'MDes 1st Year AN'].map((id) => ({ id, short: id, prog: '', col: null })),
    offerings,
    people: [],
    coordinators: [],
    ctx: null,
    rooms: [],
    venues: {},
    deptEvents: [],
    unclear: [],
    codes: {},
    typical: { studio_module: '', lunch: '', institute_slots_used: {} },
    marks: { approvals: [], exams: [] },
    ...more,
  };
}

export const dataOf = (offerings: Offering[], more: Partial<Sheet> = {}): BoardData => {
  const names = [...new Set(offerings.flatMap((o) => o.fac))];
  return boardData(sheetOf(offerings, { people: names.map((name) => ({ name, unclear: false, spellings: [name] })), ...more }));
};

/** A fresh sample Office server for unit "tavrel", answering through the client. */
export function freshSample(): void {
  localStorage.clear();
  localStorage.setItem(SOURCE_KEY, 'fixture');
  resetSample();
  forgetTerms();
  setUnit('tavrel');
}
