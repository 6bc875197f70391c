import { afterEach, describe, expect, it, vi } from 'vitest';
import { askAbout, askedCourse, askStore, askSubject, endAsk, sendAsk, startAsk } from '../../../../src/modules/Office/more/askWriter';
import { studioBar } from '../../../../src/frame/bar';
import { $ } from '../../../../src/modules/Office/model/client';

afterEach(() => {
  vi.restoreAllMocks();
  askStore.set({ writing: null, sent: null });
  studioBar.ops.reset();
});

const writing = { id: 'o3', term: 'spring-2027', subject: 'DE 611 · weeks 5–7', last: 16 };

describe('an ask about a course written in the studio bar', () => {
  it('is about the code (or title) and the weeks, with the course as its reference', () => {
    expect(askSubject({ code: 'DE 611', title: 'Form studio', weeks: [5, 6, 7] })).toBe('DE 611 · weeks 5–7');
    expect(askSubject({ code: '', title: 'Form studio', weeks: [9] })).toBe('Form studio · week 9');
    expect(askAbout(writing)).toEqual({ label: 'DE 611 · weeks 5–7', kind: 'office', ref: 'ask:o3' });
  });

  it.each([
    [{ label: 'x', ref: 'ask:o3' }, 'o3'],
    [{ label: 'x', ref: 'o3' }, null],
    [{ label: 'x', ref: 'ask:' }, null],
    [{ label: 'x' }, null],
    [null, null],
  ])('reads the course of %j', (about, course) => expect(askedCourse(about)).toBe(course));

  it('opens the bar to the coordinator about the course, and Cancel ends it', () => {
    startAsk(writing);
    expect(askStore.get().writing).toEqual(writing);
    expect(studioBar.about()).toEqual(askAbout(writing));
    expect(studioBar.get().open).toBe(true);
    expect(studioBar.get().picked).toBe('ttc');
    endAsk();
    expect(askStore.get().writing).toBeNull();
    expect(studioBar.about()).toBeNull();
  });

  it('sends the words with the weeks read from them, in the term written about, and tells the card', async () => {
    const ask = vi.spyOn($, 'ask').mockResolvedValue({ undo: 'u9', until: 123 } as never);
    startAsk(writing);
    const receipt = await sendAsk('o3', ' weeks 3 to 4 would suit me better ', 'HoD');
    expect(ask).toHaveBeenCalledWith('o3', [3, 4], 'weeks 3 to 4 would suit me better', 'spring-2027');
    expect(receipt).toEqual({ t: 'Change asked', s: 'Read only by the timetable coordinator and the HoD. Not the office, not other teachers.' });
    expect(askStore.get().writing).toBeNull();
    expect(askStore.get().sent).toMatchObject({ id: 'o3', answer: { undo: 'u9', until: 123 } });
  });

  it('reads weeks up to the term’s last week only', async () => {
    const ask = vi.spyOn($, 'ask').mockResolvedValue({} as never);
    startAsk({ ...writing, last: 16 });
    await sendAsk('o3', 'week 15 and 17', 'Head');
    expect(ask.mock.calls[0]![1]).toEqual([15]);
  });

  it('sends an ask about another course in the term in use', async () => {
    const ask = vi.spyOn($, 'ask').mockResolvedValue({} as never);
    startAsk(writing);
    await sendAsk('o9', 'week 2', 'Head');
    expect(ask).toHaveBeenCalledWith('o9', [2], 'week 2', undefined);
  });
});
