import { describe, expect, it } from 'vitest';
import { panelTerm, readAsks, replyBy, stepLine, stepPlace } from '../../../../src/modules/Office/more/status';

describe('the Office status panel', () => {
  it('moves to the later term once that term has an agreed or asked batch', () => {
    const t = (key: string, batches: unknown[]) => ({ key, steps: { batches } });
    expect(panelTerm([t('autumn', [{ agreed: { by: 'A' } }]), t('spring', [])], 'autumn')).toBe('autumn');
    expect(panelTerm([t('autumn', [{ agreed: { by: 'A' } }]), t('spring', [{ sent: { at: 'x' } }])], 'autumn')).toBe('spring');
    expect(panelTerm([t('autumn', []), { key: 'spring', steps: null }], 'autumn')).toBe('autumn');
  });
  it('asks for confirmations with a reply-by date seven days after the server’s today', () => {
    expect(replyBy('2026-08-28')).toBe('2026-09-04');
  });
  it('counts each step, with its none-yet form', () => {
    const cases: [Record<string, unknown>, string][] = [
      [{ key: 'lists', agreed: 1, of: 3 }, 'om.st.c.lists'],
      [{ key: 'lists' }, 'om.st.none'],
      [{ key: 'checks', blocks: 2 }, 'om.st.c.blocks'],
      [{ key: 'checks', blocks: 0, warnings: 1 }, 'om.st.c.noBlocks'],
      [{ key: 'exams', unset: 0, of: 9 }, 'om.st.c.examsSet'],
      [{ key: 'exams', unset: 2, of: 9 }, 'om.st.c.examsUnset'],
      [{ key: 'visiting', month: '2026-08', sent: true }, 'om.st.c.visitSent'],
      [{ key: 'rounds' }, 'om.st.none'],
      [{ key: 'tea-break' }, 'om.st.unknown'],
    ];
    for (const [step, key] of cases) expect(stepLine(step).key).toBe(key);
    expect(stepPlace('publish', true)).toBe('review');
    expect(stepPlace('publish', false)).toBe('board');
    expect(stepPlace('confirm', true)).toBeNull();
  });
  it('reads asks, with the weeks wanted as ranges', () => {
    expect(readAsks({ asks: [{ id: 4, name: 'Teacher Two', code: 'DE 611', weeks: [3, 4], text: 'later' }] })[0]).toMatchObject({
      id: '4',
      who: 'Teacher Two',
      wanted: '3, 4',
      state: 'asked',
    });
    expect(readAsks({ asks: [{ id: 5, who: 'A', wanted: [[3, 5]] }] })[0]!.wanted).toBe('3–5');
  });
});
