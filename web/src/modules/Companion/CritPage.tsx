// One crit's feedback page: getting ready (moments chosen, what to ask the class) and after (the feedback found or
// typed, what to change and keep), Qovi's questions, and the Ask that sends the person's words once.
import { useRef, useState } from 'react';
import { currentLanguage, currentLocale, translate } from '../../i18n/lang';
import { api } from '../../frame/apiCore';
import { askErrorWords, englishLanguageName } from '../../frame/ask';
import { AssistantNotes, MomentItem, useAskConsent, useCourseAssistant, useMomentPictures } from './askParts';
import { DictationField } from '../../frame/DictationField';
import { feelingsIn, type Feelings } from '../../frame/safeguards';
import { studioBar, type About } from '../../frame/bar';
import type { CompanionMoment } from './companion';
import {
  CHOSEN_MAX,
  critMoments,
  critPageHasContent,
  critPrompt,
  critSides,
  feedbackText,
  findFeedback,
  parseCritQuestions,
  toggleChosen,
  type CritPage,
  type FoundFeedback,
} from './crit';
import { dateFormat } from './dates';
import { pictureSheet } from './pictureSheet';
import { QoviCare } from './QoviCare';
import { fitPrompt, PEOPLE_MARK, PROMPT_MAX, sheetIds } from './questions';
import { askQovi, momentLabel, screened } from './WeekView';
import { ANSWER_MAX } from './weekPage';

export interface CritPageViewProps {
  page: CritPage;
  moments: readonly CompanionMoment[];
  user: string;
  online: boolean;
  /** Changes the page; `now` saves at once instead of after the typing pause. */
  change: (edit: (p: CritPage) => CritPage, now?: boolean) => void;
  stamp: () => string;
  open?: (room: string, id: string) => void;
  forget: () => void;
  today: string;
}

const hhmm = (d: Date) => `${String(d.getHours()).padStart(2, '0')}:${String(d.getMinutes()).padStart(2, '0')}`;
const paragraphs = (s: string) => s.split(/\n\s*\n/).filter((p) => p.trim());
const language = () => (currentLanguage() === 'en' ? null : englishLanguageName(currentLanguage()));

/** A date of YYYY-MM-DD as short weekday, day and month in the interface language. */
export function critDay(date: string): string {
  const [y, m, d] = date.split('-').map(Number);
  return dateFormat(currentLocale(), { weekday: 'short', day: 'numeric', month: 'short' }).format(new Date(y!, m! - 1, d!));
}

export const kindLabel = (m: CompanionMoment): string => (m.kind ? translate(`dock.kind.${m.kind}`) : translate('story.moment'));

/** Texts the feelings check flags are left out; says whether any was, and whether any was acute. */
function clean(text: string, care: { f: Feelings | null }): string {
  const f = text.trim() ? feelingsIn(text) : null;
  if (f) care.f = care.f === 'acute' || f === 'acute' ? 'acute' : 'distress';
  return f ? '' : text;
}

export function CritPageView(props: CritPageViewProps) {
  const { page, change } = props;
  const crit = page.crit;
  const now = hhmm(new Date());
  const sides = critSides(crit, props.today, now);
  const [side, setSide] = useState<'ready' | 'after'>(sides.opensAfter ? 'after' : 'ready');
  const after = side === 'after';
  const moments = critMoments(props.moments, crit);
  const [found, setFound] = useState<FoundFeedback[] | null>(null);
  const [finding, setFinding] = useState<'idle' | 'reading' | 'failed'>('idle');
  const [tick, setTick] = useState(false);
  const [withFeedback, setWithFeedback] = useState(false);
  const [busy, setBusy] = useState(false);
  const [noQuestions, setNoQuestions] = useState(false);
  const [askLeft, setAskLeft] = useState(false);
  const [care, setCare] = useState<{ f: Feelings; leftOut: boolean } | null>(null);
  const pageRef = useRef(page);
  pageRef.current = page;

  const pictures = useMomentPictures(moments, props.user);
  const { assistant, error: assistantError } = useCourseAssistant(crit.course, props.online);
  const [askError, setAiError] = useState('');
  const aiError = askError || assistantError;
  const { gate, card: consentCard } = useAskConsent();

  async function find(): Promise<void> {
    setFinding('reading');
    try {
      setFound(await findFeedback((path) => api(path), crit));
      setFinding('idle');
    } catch {
      setFound(null);
      setFinding('failed');
    }
  }

  async function ask(checked = false): Promise<void> {
    if (!assistant || busy || !tick) return;
    setAiError('');
    setNoQuestions(false);
    setAskLeft(false);
    setCare(null);
    if (!checked && !(await gate(() => void ask(true)))) return;
    setBusy(true);
    const stamp = props.stamp();
    let sent = false;
    try {
      const p = pageRef.current;
      const chosen = p.chosen.length ? moments.filter((m) => p.chosen.includes(m.id)) : moments;
      const s = screened(chosen);
      const flags = { f: s.care };
      const texts = {
        ask: clean(p.ask, flags),
        change: after ? clean(p.change, flags) : '',
        keep: after ? clean(p.keep, flags) : '',
        feedback: after && withFeedback ? clean(feedbackText(found ?? [], p.feedback), flags) : '',
      };
      if (flags.f) setCare({ f: flags.f, leftOut: true });
      const hasPicture = (id: string) => !!pictures[id];
      const build = (rest: CompanionMoment[], onSheet: readonly string[]) => critPrompt({ crit, after, moments: rest, onSheet, ...texts, language: language() });
      const vision = assistant.vision;
      const fit = fitPrompt(s.moments, (rest) => build(rest as CompanionMoment[], vision ? sheetIds(rest, hasPicture) : []));
      setAskLeft(fit.leftOut);
      const rest = fit.moments as CompanionMoment[];
      const onSheet = new Set(vision ? sheetIds(rest, hasPicture) : []);
      const sheet = vision && onSheet.size ? await pictureSheet(rest.map((m, i) => ({ id: m.id, n: i + 1, src: pictures[m.id] ?? '' })).filter((x) => onSheet.has(x.id))).catch(() => null) : null;
      const prompt = vision ? build(rest, sheet?.ids ?? []).slice(0, PROMPT_MAX) : fit.prompt;
      sent = true;
      const answer = await askQovi(crit.course, assistant.id, prompt, sheet?.image);
      if (props.stamp() !== stamp) return;
      if (answer.toUpperCase().includes(PEOPLE_MARK)) setCare((c) => c ?? { f: 'distress', leftOut: false });
      const at = Date.now();
      const questions = parseCritQuestions(answer, rest.map((m) => m.id), at);
      change((x) => ({ ...x, questions, aiSeenAt: at }), true);
      setNoQuestions(questions.length === 0);
    } catch (e) {
      if (props.stamp() !== stamp) return;
      setAiError(askErrorWords(e));
      if (sent) change((x) => ({ ...x, aiSeenAt: Date.now() }), true);
    } finally {
      setBusy(false);
    }
  }

  const pasteFeedback = () =>
    studioBar.ops.write({ about: { label: translate('clean9.pastedAbout', { crit: crit.title }), kind: 'feedback', ref: `feedback:${crit.key}` } as About, to: 'me' });

  const field = (key: 'ask' | 'change' | 'keep', label: string, sub?: string) => (
    <label className="qovi-field">
      <span className="qovi-label">{translate(label)}</span>
      {sub && <small>{translate(sub)}</small>}
      <DictationField
        data-crit={key}
        maxLength={ANSWER_MAX}
        placeholder={translate('qovi.anyLanguage')}
        value={page[key]}
        onChange={(text) => {
          const v = text.slice(0, ANSWER_MAX);
          change((x) => ({ ...x, [key]: v }));
        }}
      />
    </label>
  );

  const momentRow = (m: CompanionMoment, toggle: boolean) => {
    const chosen = page.chosen.includes(m.id);
    return (
      <MomentItem key={m.id} m={m} head={`${dateFormat(currentLocale(), { weekday: 'short', day: 'numeric', month: 'short' }).format(m.at)} · ${kindLabel(m)}`} picture={pictures[m.id] ?? null} open={props.open}>
        {toggle && (
          <button
            type="button"
            className="pane-btn"
            aria-pressed={chosen}
            disabled={!chosen && page.chosen.length >= CHOSEN_MAX}
            onClick={() => change((x) => ({ ...x, chosen: toggleChosen(x.chosen, m.id) }), true)}
          >
            {translate(chosen ? 'crit.chosen' : 'crit.choose')}
          </button>
        )}
      </MomentItem>
    );
  };

  const chosenMoments = moments.filter((m) => page.chosen.includes(m.id));
  return (
    <div className="qovi-critpage" data-crit-page={crit.key}>
      <h2>{translate(after ? 'crit.after' : 'crit.ready', { crit: crit.title })}</h2>
      <p className="set-note">
        {crit.courseTitle} · {critDay(crit.date)}
        {crit.time ? ` ${crit.time}` : ''}
      </p>
      <p className="set-note">{translate('crit.private')}</p>
      {sides.switchable && (
        <div role="group" aria-label={translate('crit.sides')} className="qovi-picker">
          <button type="button" className="pane-btn" aria-pressed={!after} onClick={() => setSide('ready')}>
            {translate('crit.sideReady')}
          </button>
          <button type="button" className="pane-btn" aria-pressed={after} onClick={() => setSide('after')}>
            {translate('crit.sideAfter')}
          </button>
        </div>
      )}

      {!after ? (
        <section className="qovi-section">
          <h3>{translate('crit.yourMoments')}</h3>
          {moments.length === 0 ? (
            <p>{translate('crit.noMoments')}</p>
          ) : (
            <>
              <p className="set-note">{translate(page.chosen.length >= CHOSEN_MAX ? 'crit.chooseFull' : 'crit.chooseNote')}</p>
              <ul className="qovi-moments">{moments.map((m) => momentRow(m, true))}</ul>
            </>
          )}
          {field('ask', 'crit.askClass', 'crit.askClassSub')}
        </section>
      ) : (
        <div className="qovi-critafter">
          <section className="qovi-section">
            <h3>{translate('crit.got')}</h3>
            <p className="set-note">{translate('crit.gotNote')}</p>
            <button type="button" className="pane-btn" disabled={!props.online || finding === 'reading'} onClick={() => void find()}>
              {translate(finding === 'reading' ? 'common.loading' : 'crit.find')}
            </button>
            {!props.online && <p className="set-note">{translate('crit.offline')}</p>}
            {finding === 'failed' && <p>{translate('crit.gotFail')}</p>}
            {found && found.length === 0 && <p>{translate('crit.gotNone')}</p>}
            {found?.map((f) => (
              <div key={f.id} className="qovi-found">
                <small>{[f.kindName, f.by].filter((x) => x.trim()).join(' · ')}</small>
                {paragraphs(f.body).map((para, i) => (
                  <p key={i}>{para}</p>
                ))}
              </div>
            ))}
            <h3>{translate('crit.paste')}</h3>
            {paragraphs(page.feedback).map((para, i) => (
              <p key={i} className="qovi-feedback">
                {para}
              </p>
            ))}
            <button type="button" className="pane-btn" onClick={pasteFeedback}>
              {translate('clean9.paste')}
            </button>
            {page.feedback.trim() && (
              <button type="button" className="pane-btn" onClick={() => change((x) => ({ ...x, feedback: '' }), true)}>
                {translate('clean9.takeOff')}
              </button>
            )}
          </section>
          <section className="qovi-section">
            <h3>{translate('crit.yourWords')}</h3>
            {chosenMoments.length ? <ul className="qovi-moments">{chosenMoments.map((m) => momentRow(m, false))}</ul> : <p>{translate('crit.noneChosen')}</p>}
            <h4>{translate('crit.askClass')}</h4>
            <p>{page.ask.trim() || translate('crit.noAsk')}</p>
            {field('change', 'crit.change')}
            {field('keep', 'crit.keep', 'crit.keepSub')}
          </section>
        </div>
      )}

      <section className="qovi-section">
        <h3>{translate('crit.askTitle')}</h3>
        {page.questions.map((q) => (
          <div key={q.id} className="qovi-question">
            <span className="chip">{translate('qovi.asks')}</span>
            <p>{q.text}</p>
            <div role="group" aria-label={translate('qovi.from')}>
              {q.refs.flatMap((id) => {
                const m = moments.find((x) => x.id === id);
                return m
                  ? [
                      <button key={id} type="button" className="pane-btn" title={translate('qovi.openTitle')} onClick={() => props.open?.(m.room, m.id)}>
                        {momentLabel(m)}
                      </button>,
                    ]
                  : [];
              })}
            </div>
            <button type="button" className="pane-btn" onClick={() => change((x) => ({ ...x, questions: x.questions.filter((y) => y.id !== q.id) }), true)}>
              {translate('qovi.notUseful')}
            </button>
          </div>
        ))}
        {noQuestions && <p>{translate('qovi.noQuestions')}</p>}
        <div className="qovi-optin">
          <h3>{translate('crit.optinTitle')}</h3>
          <p className="set-note">{translate(after ? 'crit.optinAfter' : 'crit.optinReady')}</p>
          <AssistantNotes assistant={assistant} online={props.online} error={aiError} />
          <label>
            <input type="checkbox" checked={tick} onChange={(e) => setTick(e.target.checked)} /> {translate('crit.yesThisCrit')}
          </label>
          {after && (
            <label>
              <input type="checkbox" checked={withFeedback} onChange={(e) => setWithFeedback(e.target.checked)} /> {translate('crit.withFeedback')}
            </label>
          )}
          <p className="set-note">{translate('qovi.yesThisTime')}</p>
          {consentCard}
          <button type="button" className="pane-btn" disabled={!tick || !props.online || !assistant || busy} onClick={() => void ask()}>
            {translate(busy ? 'qovi.reading' : 'qovi.ask')}
          </button>
          {askLeft && <p>{translate('qovi.askLeft')}</p>}
          {care && (
            <>
              {care.leftOut && <p>{translate('qovi.leftOut')}</p>}
              <QoviCare acute={care.f === 'acute'} />
            </>
          )}
        </div>
      </section>
      <p className="set-note">{translate('qovi.neverSays')}</p>
      {critPageHasContent(page) && (
        <button type="button" className="pane-btn" onClick={props.forget}>
          {translate('crit.forget')}
        </button>
      )}
    </div>
  );
}
