// You › My consents: the questions waiting for the person's answer, their choices now (each opened to change, undo
// or withdraw it, with the words it was given to and its history).
import { useState } from 'react';
import { currentLocale, translate } from '../../i18n/lang';
import { toApiError } from '../../frame/apiCore';
import { currentChoices, isYes, sendConsent, type AnswerRecord, type Choice, type ConsentState, type ConsentWords } from '../../frame/consent';
import { useConsentState } from '../../frame/askMounts';
import { ConsentWordsView } from '../../frame/askParts/ConsentCard';
import { ErrorLine, Said, useStudio } from '../../frame/kit3';
import { go, openLessonsAt } from '../../frame/nav';
import { howGiven, shownAnswer } from './consentRules';

/** The consents page words a failure as the server did, without its leading "Error: ". */
const failure = (e: unknown) => toApiError(e).message.replace(/^Error:\s*/, '');

function dayOf(r: AnswerRecord): string {
  const d = new Date(r.atIso || (r.at ? r.at * 1000 : NaN));
  if (Number.isNaN(d.getTime())) return '';
  return new Intl.DateTimeFormat(currentLocale(), { day: 'numeric', month: 'long', year: 'numeric' }).format(d);
}

const purposeName = (purpose: string, course: string | null) =>
  purpose === 'ai-reading' && course ? translate('cs.p.aiReadingIn', { course }) : translate(`cs.p.${purpose}`);

/** The words a change is sent with: the current ones for the purpose (Ask's, or the course's). */
function currentWords(state: ConsentState, c: Choice): ConsentWords | null {
  if (c.purpose === 'ask-abroad') return state.askWords;
  if (c.purpose === 'ai-reading') return state.courses.find((x) => x.id === c.current.courseId)?.words ?? null;
  return state.requests.find((q) => q.request === c.current.request)?.words ?? null;
}

type Busy = (run: () => Promise<ConsentState>, done?: string) => Promise<boolean>;

function Waiting({ state, act }: { state: ConsentState; act: Busy }) {
  const courses = state.courses.filter((c) => c.aiReading === null && c.words);
  const requests = state.requests.filter((q) => q.words);
  if (courses.length === 0 && requests.length === 0) return <p data-waiting="none">{translate('cs.nothingWaits')}</p>;
  return (
    <ul className="site-list" data-waiting={courses.length + requests.length}>
      {courses.map((c) => (
        <li key={`c${c.id}`} className="v3-card">
          <ConsentWordsView words={c.words!} />
          <div className="v3-btns">
            <button type="button" className="pane-btn primary" onClick={() => void act(() => sendConsent({ purpose: 'ai-reading', answer: 'yes', fp: c.words!.fp, course: c.slug }), translate('cs.saved'))}>
              {translate('cs.yesMay')}
            </button>
            <button type="button" className="pane-btn" onClick={() => void act(() => sendConsent({ purpose: 'ai-reading', answer: 'no', fp: c.words!.fp, course: c.slug }), translate('cs.saved'))}>
              {translate('cs.a.no')}
            </button>
          </div>
        </li>
      ))}
      {requests.map((q) => (
        <li key={q.request} className="v3-card">
          <ConsentWordsView words={q.words!} />
          <div className="v3-btns">
            {q.answers.map((a) => (
              <button key={a} type="button" className="pane-btn" onClick={() => void act(() => sendConsent({ purpose: q.words!.purpose, answer: a, fp: q.words!.fp, request: q.request }), translate('cs.saved'))}>
                {translate(`cs.ans.${shownAnswer(a)}`)}
              </button>
            ))}
          </div>
        </li>
      ))}
    </ul>
  );
}

function ChoiceDetail({ state, c, act }: { state: ConsentState; c: Choice; act: Busy }) {
  const [asking, setAsking] = useState(false);
  const [undo, setUndo] = useState<string | null>(null);
  const words = currentWords(state, c);
  const shown = c.current.words ?? words;
  const r = c.current;
  const change = async (answer: string) => {
    if (!words) return;
    const before = r.answer;
    const body = { purpose: c.purpose, answer, fp: words.fp, ...(c.purpose === 'ai-reading' ? { course: state.courses.find((x) => x.id === r.courseId)?.slug } : {}) };
    if (await act(() => sendConsent(body), translate('cs.changed'))) setUndo(before);
  };
  const takeBack = async () => {
    if (!words || !undo) return;
    const body = { purpose: c.purpose, answer: undo, fp: words.fp, ...(c.purpose === 'ai-reading' ? { course: state.courses.find((x) => x.id === r.courseId)?.slug } : {}) };
    if (await act(() => sendConsent(body), translate('cs.undone'))) setUndo(null);
  };
  return (
    <div className="v3-card" data-choice-open={c.key}>
      <p>
        <strong>{translate(`cs.a.${shownAnswer(r.answer)}`)}</strong>
      </p>
      {c.purpose === 'join' && <p>{translate('cs.joinOnly')}</p>}
      {(c.purpose === 'ask-abroad' || c.purpose === 'ai-reading') && (
        <div className="v3-btns">
          <button type="button" className="pane-btn" disabled={!words || isYes(r.answer)} onClick={() => void change('yes')}>
            {translate('cs.a.yes')}
          </button>
          <button type="button" className="pane-btn" disabled={!words || r.answer === 'no'} onClick={() => void change('no')}>
            {translate('cs.a.no')}
          </button>
          {undo && (
            <button type="button" className="pane-btn" data-act="undo" onClick={() => void takeBack()}>
              {translate('hd.undo')}
            </button>
          )}
        </div>
      )}
      {(c.purpose === 'show-work' || c.purpose === 'crit-example') &&
        (isYes(r.answer) ? (
          asking ? (
            <div className="confirm-card" role="alertdialog">
              <p>{translate('studio7.c.wdAsk')}</p>
              <button type="button" className="pane-btn primary" onClick={() => void act(() => sendConsent({ purpose: c.purpose, answer: 'wd', fp: '', request: r.request ?? undefined }), translate('cs.withdrawn')).then(() => setAsking(false))}>
                {translate('cs.withdraw')}
              </button>
              <button type="button" className="pane-btn" onClick={() => setAsking(false)}>
                {translate('common.cancel')}
              </button>
            </div>
          ) : (
            <button type="button" className="pane-btn" data-act="withdraw" onClick={() => setAsking(true)}>
              {translate('cs.withdraw')}
            </button>
          )
        ) : (
          <p>{translate('cs.noFinal')}</p>
        ))}
      {(c.purpose === 'tool' || c.purpose === 'tool-out') && (
        <button type="button" className="pane-btn" onClick={() => go({ kind: 'library' })}>
          {translate('cs.toLibrary')}
        </button>
      )}
      {!['join', 'ask-abroad', 'ai-reading', 'show-work', 'crit-example', 'tool', 'tool-out'].includes(c.purpose) && state.page && (
        <button type="button" className="pane-btn" onClick={() => openLessonsAt(state.page)}>
          {translate('cs.onWebsite')}
        </button>
      )}
      {shown && <ConsentWordsView words={shown} />}
      {words && shown && words.fp !== shown.fp && <p className="set-note">{translate('studio7.c.wordsNew')}</p>}
      <h3>{translate('cs.history')}</h3>
      <ul className="site-list" data-history="">
        {c.history.slice(0, 20).map((h, i) => (
          <li key={i}>
            {translate(`cs.a.${shownAnswer(h.answer)}`)} · {h.id < 0 ? translate('fp15.c.before') : dayOf(h)}
            {howGiven(h.how) && ` · ${translate(`studio7.c.${howGiven(h.how)}`)}`}
          </li>
        ))}
      </ul>
    </div>
  );
}

export function MyConsents() {
  const signedIn = useStudio((s) => s.signedIn);
  const [state, setState] = useConsentState(signedIn);
  const [open, setOpen] = useState<string | null>(null);
  const [line, setLine] = useState<{ ok: boolean; text: string } | null>(null);
  const act: Busy = async (run, done) => {
    setLine(null);
    try {
      setState(await run());
      if (done) setLine({ ok: true, text: done });
      return true;
    } catch (e) {
      setLine({ ok: false, text: failure(e) });
      return false;
    }
  };
  if (!state) return <p aria-busy="true">{translate('wp1.loading')}</p>;
  const choices = currentChoices(state);
  return (
    <div data-consents="">
      {line && (line.ok ? <Said>{line.text}</Said> : <ErrorLine>{line.text}</ErrorLine>)}
      <h2>{translate('cs.waitingHead')}</h2>
      <Waiting state={state} act={act} />
      <h2>{translate('cs.choicesNow')}</h2>
      {choices.length === 0 ? (
        <p>{translate('cs.noChoices')}</p>
      ) : (
        <ul className="site-list">
          {choices.map((c) => (
            <li key={c.key} data-choice={c.purpose}>
              <button type="button" className="room-line" aria-expanded={open === c.key} onClick={() => setOpen(open === c.key ? null : c.key)}>
                <strong>{purposeName(c.purpose, c.course)}</strong>
                {c.purpose !== 'ai-reading' && c.course && <span> · {c.course}</span>}
                {c.current.askedBy && <span> · {translate('cs.askedBy', { who: c.current.askedBy })}</span>}
                <span> · {translate(`cs.a.${shownAnswer(c.current.answer)}`)}</span>
              </button>
              {open === c.key && <ChoiceDetail state={state} c={c} act={act} />}
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}
