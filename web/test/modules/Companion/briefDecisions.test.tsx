// @vitest-environment jsdom
import { afterEach, describe, expect, it } from 'vitest';
import { act, cleanup, fireEvent, render, screen } from '@testing-library/react';
import { BriefTabs, TrailBriefLinks, courseBriefs, selectedQuestion } from '../../../src/modules/Companion/BriefDecisions';
import { navStore } from '../../../src/frame/kit3';
import { setBridge } from '../../../src/platform';
import { makeFakeCore } from '../../frame/fakeCore';
import { currentRoomActions } from '../../../src/frame/palette';
import { clientOver } from './clientOver';

afterEach(cleanup);

const deps = {
  store: clientOver(async (name: string) => (name === 'qovi_items' ? [] : null)),
  api: async () => ({ role: 'student', teachers: ['Asha Rao'], shared: null }),
};

describe('the brief page around the trail', () => {
  it.each([
    ['  Steel\n or   teak? ', 'Steel or teak?'],
    ['', ''],
    ['x'.repeat(301), 'x'.repeat(300)],
  ])('the selection %j asks %j', (selection, q) => {
    expect(selectedQuestion(selection)).toBe(q);
  });

  it('lists the briefs of a course wire, not drafts nor other things', () => {
    const wire = {
      things: [
        { id: 3, kind: 'brief', title: ' Stool ', state: 'open' },
        { id: 4, kind: 'brief', title: 'Draft', state: 'draft' },
        { id: 5, kind: 'notice', title: 'Hello', state: 'open' },
        { id: 'x', kind: 'brief', title: 'Broken' },
        { id: 6, kind: 'brief', title: '', state: 'closed' },
      ],
    };
    expect(courseBriefs(wire)).toEqual([
      { brief: 3, title: 'Stool' },
      { brief: 6, title: '6' },
    ]);
    expect(courseBriefs(null)).toEqual([]);
  });

  it('lends a student the two command-menu entries while the brief page shows; a teacher gets none', { timeout: 20_000 }, async () => {
    const shown = render(
      <BriefTabs course="form-101" brief={3} title="Stool" teacher={false} deps={deps}>
        <p>The brief itself: a stool for a clinic.</p>
      </BriefTabs>,
    );
    expect(screen.getByRole('tab', { name: 'Decisions' })).toBeTruthy();
    expect(screen.getByText(/a stool for a clinic/)).toBeTruthy();
    expect(currentRoomActions().map((a) => a.label)).toEqual(['Note a decision', 'Say what happened']);
    // The selected words become the question of the decision.
    const words = screen.getByText(/a stool for a clinic/);
    act(() => {
      document.getSelection()!.selectAllChildren(words);
      document.dispatchEvent(new Event('selectionchange'));
    });
    act(() => currentRoomActions()[0]!.run());
    expect(screen.getByRole('tab', { name: 'Decisions' }).getAttribute('aria-selected')).toBe('true');
    const question = (await screen.findByDisplayValue('The brief itself: a stool for a clinic.', undefined, { timeout: 5000 })) as HTMLTextAreaElement;
    expect(question).toBeTruthy();
    shown.unmount();
    expect(currentRoomActions()).toEqual([]);
    render(
      <BriefTabs course="form-101" brief={3} title="Stool" teacher>
        <p>brief</p>
      </BriefTabs>,
    );
    expect(currentRoomActions()).toEqual([]);
  });

  it('offers the course’s readings as links in the add form opened from the brief page', { timeout: 20_000 }, async () => {
    const asked: string[] = [];
    const withOutline = {
      ...deps,
      api: async (path: string) => {
        asked.push(path);
        return path === '/v1/courses/form-101/outline'
          ? { outline: [{ order: 1, lessons: [{ order: 1, readings: [{ title: 'Chairs of the clinic', url: 'https://read.example/chairs' }] }] }] }
          : { role: 'student', teachers: [], shared: null };
      },
    };
    render(
      <BriefTabs course="form-101" brief={3} title="Stool" teacher={false} deps={withOutline}>
        <p>brief</p>
      </BriefTabs>,
    );
    act(() => currentRoomActions()[0]!.run());
    const reading = (await screen.findByLabelText('Chairs of the clinic', undefined, { timeout: 5000 })) as HTMLInputElement;
    expect(reading.type).toBe('checkbox');
    expect(screen.getByText('Readings')).toBeTruthy();
    expect(screen.queryByText('Takes and moments')).toBeNull();
    expect(asked).toContain('/v1/courses/form-101/outline');
  });

  it("lists a teacher's briefs on the course page, each opening the teachers' view on its Decisions tab", { timeout: 20_000 }, async () => {
    const fake = makeFakeCore((cmd, args) => (cmd === 'gateway' && args.path === '/v1/wire/form-101' ? { things: [{ id: 3, kind: 'brief', title: 'Stool', state: 'open' }] } : null));
    setBridge(fake.bridge);
    render(<TrailBriefLinks course="form-101" />);
    fireEvent.click(await screen.findByRole('button', { name: 'Stool' }, { timeout: 5000 }));
    expect(navStore.get().view).toMatchObject({ kind: 'wire', slug: 'form-101', thing: 3 });
    cleanup();
    render(
      <BriefTabs course="form-101" brief={3} title="Stool" teacher deps={deps}>
        <p>brief</p>
      </BriefTabs>,
    );
    expect(screen.getByRole('tab', { name: 'Decisions' }).getAttribute('aria-selected')).toBe('true');
  });
});
