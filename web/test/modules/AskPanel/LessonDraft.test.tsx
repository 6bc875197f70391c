import { afterEach, describe, expect, it } from 'vitest';
import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { setBridge } from '../../../src/platform';
import { LessonDraft } from '../../../src/modules/AskPanel';
import { makeFakeCore } from '../../frame/fakeCore';

afterEach(cleanup);

function open(answer: (args: Record<string, unknown>) => unknown, picture: string | null) {
  const core = makeFakeCore((cmd, args) => (cmd === 'gateway' ? answer(args) : null));
  setBridge(core.bridge);
  const opened: string[] = [];
  const closed: number[] = [];
  render(<LessonDraft slug="light" from="the Easel" picture={async () => picture} onOpen={(a) => opened.push(a)} onClose={() => closed.push(1)} />);
  fireEvent.change(screen.getByRole('textbox', { name: 'Title' }), { target: { value: '  Daylight  ' } });
  fireEvent.click(screen.getByRole('button', { name: 'Make the draft' }));
  return { core, opened, closed };
}

describe('the lesson draft', () => {
  it('needs something on the page', async () => {
    const { core } = open(() => ({}), null);
    expect(await screen.findByText('There is nothing on the page yet.')).toBeTruthy();
    expect(core.named('gateway')).toHaveLength(0);
  });

  it('shows a failure without its status', async () => {
    open(() => {
      throw 'Error: the course is closed (409)';
    }, 'data:image/jpeg;base64,QUJD');
    expect(await screen.findByText('the course is closed')).toBeTruthy();
  });

  it('sends the draft, locks the fields and opens it', async () => {
    const { core, opened, closed } = open(() => ({ section: 'Week 3', edit: 'https://site.test/edit/9' }), 'data:image/jpeg;base64,QUJD');
    expect(await screen.findByText(/The draft is in the section Week 3\./)).toBeTruthy();
    expect(core.named('gateway')[0]).toMatchObject({ path: '/v1/courses/light/lesson-draft', method: 'POST', body: { title: 'Daylight', text: '', picture: 'QUJD', from: 'the Easel' } });
    expect(screen.getByRole('textbox', { name: 'Title' })).toHaveProperty('readOnly', true);
    fireEvent.click(screen.getByRole('button', { name: 'Open it in the course site' }));
    expect(opened).toEqual(['https://site.test/edit/9']);
    expect(closed).toEqual([1]);
  });
});
