// The fields of the institute's new-course form and of the NPTEL proposal, with their fixed English labels.

export type FieldKind = 'line' | 'text' | 'number' | 'choice' | 'several' | 'lines';

export interface PaperField {
  key: string;
  label: string;
  kind: FieldKind;
  options?: [string, string][];
}

export const DORVIK_FIELDS: PaperField[] = [
  { key: 'title', label: 'Title of the course (50 characters at most)', kind: 'line' },
  { key: 'unit', label: 'Name of the Academic Unit', kind: 'line' },
  { key: 'L', label: 'Lectures (L)', kind: 'number' },
  { key: 'T', label: 'Tutorials (T)', kind: 'number' },
  { key: 'P', label: 'Practicals (P)', kind: 'number' },
  { key: 'duration', label: 'Duration', kind: 'choice', options: [['full', 'Full Semester'], ['half', 'Half Semester']] },
  { key: 'programme', label: 'Academic Programme', kind: 'several', options: [['ug', 'Undergraduate'], ['pg', 'Postgraduate'], ['phd', 'Ph.D.'], ['meng', 'M. Engineering']] },
  { key: 'type', label: 'Type of course', kind: 'choice', options: [['theory', 'theory'], ['seminar', 'seminar'], ['lab', 'lab'], ['project', 'project'], ['noncredit', 'Non-credit'], ['studio', 'studio']] },
  {
    key: 'tag',
    label: 'Course tag',
    kind: 'choice',
    options: [
      ['core', 'core'],
      ['de', 'Department Elective'],
      ['ie', 'Institute Elective'],
      ['minor', 'minor'],
      ['honor', 'honor'],
      ['slp', 'SLP'],
      ['rnd', 'R & D Project'],
      ['hasmed-e', 'HASMED Elective'],
      ['hasmed-c', 'HASMED Core'],
      ['soft', 'Soft Core'],
      ['stem', 'STEM Elective'],
    ],
  },
  { key: 'semester', label: 'Offered in', kind: 'choice', options: [['autumn', 'Autumn Semester (1st)'], ['spring', 'Spring Semester (2nd)'], ['both', 'Both (1st & 2nd)']] },
  { key: 'half', label: 'Which half', kind: 'choice', options: [['first', 'first'], ['second', 'second']] },
  { key: 'range', label: 'Desired course number range', kind: 'line' },
  { key: 'prereq', label: 'Pre-requisite for the course (if any)', kind: 'line' },
  { key: 'justification', label: 'Justification for introduction of the course', kind: 'text' },
  { key: 'overlap', label: 'Existing overlapping course(s)', kind: 'text' },
  { key: 'otherUnits', label: 'Another academic unit to whom the course may be relevant', kind: 'line' },
  { key: 'instructors', label: 'Names of instructors (at least two permanent faculty of the institute), one per line', kind: 'lines' },
  { key: 'references', label: 'Texts and references (5 to 8, in full), one per line', kind: 'lines' },
];

const n = (key: string, label: string, kind: FieldKind = 'line'): PaperField => ({ key, label, kind });

export const NPTEL_FIELDS: PaperField[] = [
  n('discipline', 'Discipline'),
  n('timesTaught', 'Number of times you have taught this course, in all and in the last 5 years'),
  n('senate', "Is the syllabus approved by your institute's Senate? Details", 'text'),
  n('similar', 'Similar courses in the NPTEL repository, and % overlap', 'text'),
  n('offering', 'When you would offer it (Jul 20.. / Jan 20..)'),
  n('developed', 'Courses already developed by the instructor(s) in NPTEL'),
  n('aicte', 'Does it map to a course in the AICTE model curriculum?'),
  n('domain', 'Does it map to an NPTEL domain?'),
  n('audience', 'Intended audience'),
  n('courseType', 'Type of the course: Core / Elective'),
  n('level', 'Level: UG / PG / PhD'),
  n('gate', 'Relevant for GATE? Discipline, subject, topic'),
  n('degrees', 'Which degrees would the course apply to?'),
  n('nextCourses', 'The next courses students can take after this'),
  n('prereqNptel', 'Pre-requisites for participants'),
  n('industry', 'Industry recognition (companies that would value it)', 'text'),
  n('exam', 'Proctored final exam: paper/pen or computer based'),
  n('software', 'Software needed (and its licence)'),
  n('intro', 'Introduce the course in about 4 to 5 lines', 'text'),
  n('about', 'About the instructor(s)', 'text'),
];

/** Fields shown for a course: "half" only for half-semester courses. */
export const shownFields = (fields: PaperField[], values: Record<string, unknown>) => fields.filter((f) => f.key !== 'half' || values.duration === 'half');
