import { afterEach, describe, expect, it } from 'vitest';
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/react';
import { setBridge } from '../../../src/platform';
import { CoursePageScreen } from '../../../src/modules/CoursePage';
import { OutlineEditor } from '../../../src/modules/CoursePage/Outline';
import { readPageRecord, readTeachers } from '../../../src/modules/CoursePage/pageRecord';
import { makeFakeCore } from '../../frame/fakeCore';

afterEach(cleanup);

const PAGE = {
  title: 'Form and Space',
  status: 'draft',
  students: 0,
  summary: 'Seeing and making space.',
  description: 'd'.repeat(90),
  ready: true,
  checks: [{ ok: true, must: true, text: 'Every section has a lesson' }],
  licence: { id: 'cc-by-4.0', label: 'CC BY 4.0', set: true, default: 'cc-by-4.0', choices: [{ id: 'cc-by-4.0', label: 'CC BY 4.0' }], nptel: false, mayConfirm: true },
};
const OUTLINE = { outline: [{ id: 's1', title: 'Week 1', order: 1, status: 'publish', lessons: [{ id: 'l1', title: 'Lines', order: 1, status: 'draft' }] }], bin: [] };

// The course server as the page meets it; `answers` replaces the answer of a path (GET or POST).
function server(answers: Record<string, unknown> = {}) {
  const core = makeFakeCore((cmd, args) => {
    if (cmd !== 'gateway') return null;
    const path = String(args.path).split('?')[0]!.replace('/v1/courses/form-101/', '');
    const key = `${String(args.method ?? 'GET')} ${path}`;
    if (key in answers) return answers[key];
    if (path === 'page' || path === 'publish') return PAGE;
    if (path === 'outline') return OUTLINE;
    if (path === 'edits') return { store: 'live', waiting: [] };
    if (path === 'instructors') return { instructors: [{ id: '1', name: 'Tara', me: true }], candidates: [], former: [] };
    return null;
  });
  setBridge(core.bridge);
  return core;
}

const UNREADABLE = "The server's answer could not be read, so nothing here was changed. Try again in a moment.";

describe('course page answers of another shape', () => {
  it.each([
    ['an empty record', {}],
    ['nothing', null],
    ['a list', [PAGE]],
    ['a record without its title', { ...PAGE, title: undefined }],
  ])('a page answered as %s says so instead of stopping the page', async (_n, answer) => {
    server({ 'GET page': answer });
    render(<CoursePageScreen slug="form-101" />);
    expect((await screen.findByRole('alert')).textContent).toBe(UNREADABLE);
  });

  it('draws a page whose checks, licence and rights are missing or of the wrong kind', async () => {
    server({ 'GET page': { title: 'Form and Space', status: 'draft', checks: 'none', licence: { choices: [null, { id: 3 }] }, rights: { embeds: 'x', uncredited: {} } } });
    render(<CoursePageScreen slug="form-101" />);
    expect(await screen.findByText('A draft: students cannot see it yet.')).toBeTruthy();
    await screen.findByText('Week 1', { exact: false });
  });

  it('a publish answered with another shape keeps the page and says so, and the next one works', async () => {
    let publishAnswer: unknown = { ok: true };
    const core = makeFakeCore((cmd, args) => {
      if (cmd !== 'gateway') return null;
      const path = String(args.path).split('?')[0]!.replace('/v1/courses/form-101/', '');
      if (path === 'publish') return publishAnswer;
      if (path === 'page') return PAGE;
      if (path === 'outline') return OUTLINE;
      if (path === 'instructors') return { instructors: [{ id: '1', name: 'Tara', me: true }] };
      return null;
    });
    setBridge(core.bridge);
    render(<CoursePageScreen slug="form-101" />);
    fireEvent.click(await screen.findByRole('button', { name: 'Publish the course' }));
    fireEvent.click(await screen.findByRole('button', { name: 'OK' }));
    await waitFor(() => expect(document.querySelector('[data-page-message]')?.textContent).toBe(UNREADABLE));
    expect(document.querySelector('[data-course-status]')?.getAttribute('data-course-status')).toBe('draft');
    expect(screen.getByText('Tara', { exact: false })).toBeTruthy();
    publishAnswer = { ...PAGE, status: 'publish' };
    fireEvent.click(screen.getByRole('button', { name: 'Publish the course' }));
    fireEvent.click(await screen.findByRole('button', { name: 'OK' }));
    await waitFor(() => expect(document.querySelector('[data-course-status]')?.getAttribute('data-course-status')).toBe('publish'));
  });
});

describe('an outline change answered with another shape', () => {
  it('keeps the sections, says so and reads the outline again', async () => {
    const after = { ...OUTLINE, outline: [...OUTLINE.outline, { id: 's9', title: 'Colour studies', order: 2, status: 'draft', lessons: [] }] };
    let posted = false;
    const core = makeFakeCore((cmd, args) => {
      if (cmd !== 'gateway') return null;
      if (args.method === 'POST') {
        posted = true;
        return { ok: true };
      }
      return posted ? after : OUTLINE;
    });
    setBridge(core.bridge);
    render(<OutlineEditor slug="form-101" seen={null} waiting={0} />);
    fireEvent.click(await screen.findByRole('button', { name: 'Add a section' }));
    fireEvent.change(screen.getByLabelText('Title of the new section'), { target: { value: 'Colour studies' } });
    fireEvent.click(screen.getByRole('button', { name: 'OK' }));
    expect((await screen.findByRole('alert')).textContent).toBe(UNREADABLE);
    await waitFor(() => expect([...document.querySelectorAll('[data-section]')].map((e) => e.getAttribute('data-section'))).toEqual(['s1', 's9']));
  });
});

describe('the readers', () => {
  it('read the teachers only from a list of them, with missing lists empty', () => {
    expect(readTeachers({ instructors: [{ id: 1, name: 'Tara' }, { name: 'no id' }] })).toEqual({ instructors: [{ id: '1', name: 'Tara' }], candidates: [], former: [] });
    expect(readTeachers({ ok: true })).toBeNull();
    expect(readPageRecord({ title: 'T', status: 'draft' })?.licence).toEqual({ id: null, label: '', set: false, default: '', choices: [], nptel: false, mayConfirm: false });
  });
});
