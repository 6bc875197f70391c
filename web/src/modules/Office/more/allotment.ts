// The allotment and the catalogue as readings: who teaches what with its flags, offerings without a teacher, who is
// ready to invite, coordinators and their batches, sample students, and a programme's semesters against the bulletin.
import { isVisible, type BoardData, type Model, type Person } from '../model';

export interface TeachRow {
  name: string;
  codes: string[];
  twoPlaces: boolean;
  unclear: boolean;
}

const english = new Intl.Collator('en');

/** Every person of the sheet in name order, with their distinct course codes and flags. */
export function whoTeachesWhat(names: string[], model: Model, people: Person[]): TeachRow[] {
  const unclear = new Set(people.filter((p) => p.unclear).map((p) => p.name));
  const open = model.hard.filter((c) => (c as { accepted?: unknown }).accepted === undefined);
  return [...new Set(names)]
    .sort(english.compare)
    .map((name) => ({
      name,
      codes: [...new Set(model.offs.filter((o) => isVisible(o) && (o.fac.includes(name) || (o.teach ?? []).some((t) => t.fac.includes(name)) || (o.modules ?? []).some((m) => m.fac.includes(name)))).map((o) => o.code))],
      twoPlaces: open.some((c) => c.teachers.includes(name)),
      unclear: unclear.has(name),
    }));
}

/** Visible offerings that name no teacher. */
export const notAllotted = (model: Model) => model.offs.filter((o) => isVisible(o) && !o.fac.length && !(o.teach ?? []).some((t) => t.fac.length) && !(o.modules ?? []).some((m) => m.fac.length));

/** People whose names are clear and who are not invited yet. */
export const readyToInvite = (people: Person[]) => people.filter((p) => !p.unclear && p.invite === 'none');

/** What a person's invitation row offers: Invite, Unlink (outside the sample), Mark joined (the sample), or nothing. */
export function inviteAction(p: Person, sample: boolean): 'invite' | 'unlink' | 'markJoined' | null {
  if (p.invite === 'none') return p.unclear ? null : 'invite';
  if (p.invite === 'invited') return sample ? 'markJoined' : null;
  return sample ? null : 'unlink';
}

/** Coordinators with their batches, and the lanes no coordinator drafts. */
export function coordinatorRows(data: BoardData): { name: string; group: string; batches: string[] }[] {
  return data.sheet.coordinators.map((c) => ({ name: c.name, group: c.group, batches: data.coordGroups[c.name] ?? c.groups ?? [] }));
}
export function lanesWithoutCoordinator(data: BoardData): string[] {
  const covered = new Set(Object.values(data.coordGroups).flat());
  for (const c of data.sheet.coordinators) for (const g of c.groups ?? []) covered.add(g);
  return data.lanes.filter((l) => !covered.has(l));
}

/** "Make 30 per group on the test site ({n})": 30 per lane, in Indian-English digit grouping. */
export const sampleStudents = (lanes: number) => new Intl.NumberFormat('en-IN').format(30 * lanes);

/** A semester's row of the programme table: stated and summed credits, "differs" when both exist and differ. */
export function semesterRow(s: { stated: number | null; sum: number | null; codes: string[] }) {
  const differs = s.stated !== null && s.sum !== null && s.stated !== s.sum;
  const more = Math.max(0, s.codes.length - 8);
  return { stated: s.stated, sum: s.sum, differs, codes: s.codes.slice(0, 8), more };
}

/** The programme the catalogue opens at: `bdes-2025`, else the first. */
export const firstProgramme = (ids: string[]) => (ids.includes('bdes-2025') ? 'bdes-2025' : (ids[0] ?? ''));

/** The tabs of the catalogue; New courses only with the server's `newcourses`, opened first when asked for. */
export function catalogueTabs(canNew: boolean, asked: boolean): { tabs: string[]; first: string } {
  const tabs = ['progs', 'courses', 'questions', ...(canNew ? ['new'] : [])];
  return { tabs, first: canNew && asked ? 'new' : 'progs' };
}

// Another screen asks the catalogue to open at New courses: one slot, taken by the next catalogue drawn.
let newCoursesAsked = false;
export const askNewCourses = () => void (newCoursesAsked = true);
export function takeNewCoursesAsk(): boolean {
  const asked = newCoursesAsked;
  newCoursesAsked = false;
  return asked;
}
