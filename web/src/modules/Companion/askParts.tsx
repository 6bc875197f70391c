// Pieces the companion's pages share: the pictures of moments, the course's assistant with its notes, the consent
// question before an Ask, and the person's own lines with the one selected in the studio bar.
import { useEffect, useState, type ReactNode } from 'react';
import { currentLocale, translate } from '../../i18n/lang';
import { askConsentGate, askErrorWords, courseAssistants, rememberAskAnswer, shortName, type Assistant, type ConsentCardWords } from '../../frame/ask';
import { AskConsentCard } from '../../frame/askParts/ConsentCard';
import { clockText } from '../../frame/moments';
import { feelingsIn } from '../../frame/safeguards';
import { studioBar, type About } from '../../frame/bar';
import type { CompanionMoment } from './companion';
import { dateFormat } from './dates';
import { QoviCare } from './QoviCare';
import type { Line } from './weekPage';
import { caughtPicture } from '../../frame/core/caught';
import { ErrorLine } from '../../frame/kit3';

/** Each moment's picture, asked for once while the moments and the user stay the same; late answers are dropped. */
export function useMomentPictures(moments: readonly { room: string; id: string }[], user: string): Record<string, string> {
  const [pictures, setPictures] = useState<Record<string, string>>({});
  const key = moments.map((m) => `${m.room}/${m.id}`).join(',');
  useEffect(() => {
    let live = true;
    for (const m of moments)
      caughtPicture({ user, room: m.room, id: m.id }).then(
        (p) => live && p && setPictures((all) => ({ ...all, [m.id]: p })),
        () => undefined,
      );
    return () => void (live = false);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [key, user]);
  return pictures;
}

/** The course's first assistant while online: undefined while asked, null when there is none or it failed. */
export function useCourseAssistant(course: string | null, online: boolean): { assistant: Assistant | null | undefined; error: string } {
  const [assistant, setAssistant] = useState<Assistant | null | undefined>(undefined);
  const [error, setError] = useState('');
  useEffect(() => {
    setAssistant(undefined);
    setError('');
    if (!course || !online) return;
    let live = true;
    courseAssistants(course).then(
      (a) => live && setAssistant(a.assistants[0] ?? null),
      (e) => live && (setAssistant(null), setError(askErrorWords(e))),
    );
    return () => void (live = false);
  }, [course, online]);
  return { assistant, error };
}

/** The notes under an Ask: which assistant asks, or why none can. */
export function AssistantNotes({ assistant, online, error, children }: { assistant: Assistant | null | undefined; online: boolean; error: string; children?: ReactNode }) {
  return (
    <>
      {assistant && <p>{translate('qovi.assistant', { name: shortName(assistant.name) })}</p>}
      {!online && <p>{translate('qovi.offline')}</p>}
      {children}
      {online && assistant === null && !error && <p>{translate('qovi.noAssistant')}</p>}
      {error && <ErrorLine>{error}</ErrorLine>}
    </>
  );
}

/** The consent question before an Ask: `gate` answers true when the Ask may go on now, else shows the card, whose yes runs `again`. */
export function useAskConsent(): { gate: (again: () => void) => Promise<boolean>; card: ReactNode } {
  const [consent, setConsent] = useState<(ConsentCardWords & { again: () => void }) | null>(null);
  const gate = async (again: () => void) => {
    const card = await askConsentGate();
    if (!card) return true;
    setConsent({ ...card, again });
    return false;
  };
  const card = (
    <AskConsentCard
      card={consent}
      onYes={() => {
        const again = consent?.again;
        rememberAskAnswer('yes');
        setConsent(null);
        again?.();
      }}
    />
  );
  return { gate, card };
}

/** The line selected in the studio bar, and the press that selects a line or lets the selected one go. */
export function useLineSelection(lines: readonly Line[]): { selected: string | null; select: (id: string) => void } {
  const [selected, setSelected] = useState<string | null>(null);
  const select = (id: string) => {
    const line = lines.find((l) => l.id === id);
    if (!line) return;
    if (selected === id) {
      setSelected(null);
      studioBar.ops.unselect();
      return;
    }
    setSelected(id);
    const text = line.text.length > 36 ? `${line.text.slice(0, 35)}…` : line.text;
    studioBar.ops.select({ label: translate('studio7.lineAbout', { line: text }), kind: 'line', ref: id } as About);
  };
  return { selected, select };
}

/** The person's own lines as selectable buttons with their date and marks, and the care box when one speaks of feelings. */
export function LineList(props: { lines: readonly Line[]; selected?: string | null; onSelect?: (id: string) => void; liftedLabel: string; care?: string }) {
  const day = (at: number) => dateFormat(currentLocale(), { weekday: 'short', day: 'numeric', month: 'short' }).format(at);
  return (
    <>
      {props.lines.length === 0 && <p className="set-note">{translate('studio7.wordsEmpty')}</p>}
      <ul className="qovi-lines">
        {props.lines.map((l) => (
          <li key={l.id} className={props.selected === l.id ? 'is-selected' : undefined}>
            <button type="button" className="link-btn" aria-pressed={props.selected === l.id} onClick={() => props.onSelect?.(l.id)}>
              {l.text}
            </button>{' '}
            <small>{[day(l.at), ...(l.lifted !== null ? [translate(props.liftedLabel)] : []), ...(feelingsIn(l.text) ? [translate('studio7.lineStays')] : [])].join(' · ')}</small>
          </li>
        ))}
      </ul>
      {props.lines.some((l) => feelingsIn(l.text)) && <QoviCare text={props.care} acute={props.lines.some((l) => feelingsIn(l.text) === 'acute')} />}
    </>
  );
}

/** A kept moment in a list: its picture (or an empty frame; none at all when `picture` is not given), a head line,
 * its place and lesson time, the person's words, the page's own buttons, and the way to open it in its course. */
export function MomentItem(props: { m: CompanionMoment; head: ReactNode; picture?: string | null; open?: (room: string, id: string) => void; children?: ReactNode }) {
  const { m } = props;
  return (
    <li className="qovi-moment">
      {props.picture === undefined ? null : props.picture ? <img src={props.picture} alt={translate('qovi.pictureAlt', { where: m.place.title || m.courseTitle })} width={120} /> : <span className="qovi-frame" />}
      <div>
        <div>{props.head}</div>
        <div>
          {m.place.title}
          {m.place.t !== null ? ` · ${clockText(m.place.t)}` : ''}
        </div>
        <p>{m.words.trim() || translate('qovi.noWords')}</p>
        {props.children}
        {props.open && (
          <button type="button" className="pane-btn" title={translate('qovi.openTitle')} onClick={() => props.open!(m.room, m.id)}>
            {translate('qovi.open')}
          </button>
        )}
      </div>
    </li>
  );
}

/** The chips under the title that say where the page stays. */
export function LockChips({ keys }: { keys: readonly string[] }) {
  return (
    <ul className="qovi-lock" aria-label={translate('qovi.lockLabel')}>
      {keys.map((k) => (
        <li key={k} className="chip">
          {translate(k)}
        </li>
      ))}
    </ul>
  );
}
