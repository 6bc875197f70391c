import { afterEach, describe, expect, it } from 'vitest';
import { act, cleanup, render, screen } from '@testing-library/react';
import { createRef, useState } from 'react';
import { setBridge } from '../../../src/platform';
import { WeekView, type WeekViewHandle } from '../../../src/modules/Companion/WeekView';
import { newWeekPage, type TalkTurn, type WeekPage } from '../../../src/modules/Companion/weekPage';
import { makeFakeCore } from '../../frame/fakeCore';

afterEach(cleanup);

function Host({ handle, pageRef }: { handle: React.Ref<WeekViewHandle>; pageRef: { current: WeekPage } }) {
  const [page, setPage] = useState(newWeekPage('2026-W10'));
  const [talk, setTalk] = useState<TalkTurn[]>([]);
  pageRef.current = page;
  return (
    <WeekView
      handle={handle}
      week="2026-W10"
      page={page}
      moments={[]}
      back={[]}
      user="ana"
      online={false}
      change={(edit) => setPage((p) => edit(p))}
      talk={talk}
      setTalk={setTalk}
      stamp={() => '0:0'}
      reload={() => undefined}
      setStatus={() => undefined}
    />
  );
}

describe('talk in the week view', () => {
  it('points to people for words about feelings, asks for the tick otherwise, and sends nothing', async () => {
    const fake = makeFakeCore(() => null);
    setBridge(fake.bridge);
    const handle = createRef<WeekViewHandle>();
    const pageRef = { current: newWeekPage('2026-W10') };
    render(<Host handle={handle} pageRef={pageRef} />);
    let route = '';
    await act(async () => void (route = await handle.current!.talk('I feel so lonely these days')));
    expect(route).toBe('people');
    await act(async () => void (route = await handle.current!.talk('Which hinge should I test next?')));
    expect(route).toBe('needs-yes');
    const turns = [...document.querySelectorAll('.qovi-talk li')].map((li) => li.className);
    expect(turns).toEqual(['qovi-me', 'qovi-ai', 'qovi-me', 'qovi-ai']);
    expect(screen.getByText('Qovi points to people')).toBeTruthy();
    expect(fake.calls.some(([c]) => c === 'ask')).toBe(false);
  });

  it('keeps the talk onto the page and clears it again', async () => {
    setBridge(makeFakeCore(() => null).bridge);
    const handle = createRef<WeekViewHandle>();
    const pageRef = { current: newWeekPage('2026-W10') };
    render(<Host handle={handle} pageRef={pageRef} />);
    await act(async () => void (await handle.current!.talk('Which hinge should I test next?')));
    act(() => screen.getByRole('button', { name: 'Keep this talk' }).click());
    expect(pageRef.current.talk).toHaveLength(2);
    expect(screen.getByText("This talk is kept on this week's page.")).toBeTruthy();
    act(() => screen.getByRole('button', { name: 'Clear this talk' }).click());
    expect(pageRef.current.talk).toEqual([]);
  });
});

describe('the AI’s turns', () => {
  it('are drawn as formatted text: bold words and a list', () => {
    setBridge(makeFakeCore(() => null).bridge);
    const talk: TalkTurn[] = [
      { me: true, text: 'Which hinge?' },
      { me: false, text: 'Two things to try:\n- **hinge A** on moment [1]\n- hinge B' },
    ];
    render(
      <WeekView
        week="2026-W10"
        page={newWeekPage('2026-W10')}
        moments={[]}
        back={[]}
        user="ana"
        online={false}
        change={() => undefined}
        talk={talk}
        setTalk={() => undefined}
        stamp={() => '0:0'}
        reload={() => undefined}
        setStatus={() => undefined}
      />,
    );
    const ai = document.querySelector('.qovi-talk li.qovi-ai')!;
    expect([...ai.querySelectorAll('ul li')].map((li) => li.textContent)).toEqual(['hinge A on moment [1]', 'hinge B']);
    expect(ai.querySelector('strong')?.textContent).toBe('hinge A');
    expect(ai.textContent).not.toContain('**');
  });
});
