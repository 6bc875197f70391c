// One week of the companion: its moments, the person's lines and answers, Qovi's questions, the moments brought
// back, the evidence-pack line and the talk.
import { useEffect, useImperativeHandle, useRef, useState, type Ref } from 'react';
import { currentLanguage, currentLocale, translate } from '../../i18n/lang';
import { api } from '../../frame/apiCore';
import { askCourse, askErrorWords, englishLanguageName } from '../../frame/ask';
import { AssistantNotes, LineList, MomentItem, useAskConsent, useCourseAssistant, useMomentPictures } from './askParts';
import { AnswerText } from '../../frame/askAnswer';
import { useStudio, ErrorLine } from '../../frame/kit3';
import { currentEnvironment } from '../../frame/environment';
import { QoviCare } from './QoviCare';
import { DictationField } from '../../frame/DictationField';
import { readMoment } from '../../frame/moments';
import { feelingsIn, type Feelings } from '../../frame/safeguards';
import type { CompanionMoment } from './companion';
import { dateFormat } from './dates';
import { fitPrompt, questionsPrompt, talkPrompt, parseWeekQuestions, PEOPLE_MARK, PROMPT_MAX, sheetIds } from './questions';
import { pictureSheet } from './pictureSheet';
import { classifyTalk, judgeReply } from './talk';
import { fitWeekPage, PACK_MAX, type AnswerKey, type TalkTurn, type WeekPage } from './weekPage';
import { caughtList, caughtSave } from '../../frame/core/caught';

export interface WeekViewHandle {
  /** Sends a talk message; answers the route it took. */
  talk: (text: string, asWork?: boolean) => Promise<'none' | 'people' | 'send' | 'needs-yes' | 'busy'>;
  /** Lifts a line to the evidence pack; the undo puts everything back as it was. */
  lift: (lineId: string) => Promise<LiftResult>;
}

export type LiftResult = { kind: 'cannot'; note: string } | { kind: 'gone' } | { kind: 'failed'; e: string } | { kind: 'done'; what: string; undo: () => Promise<void> };

export interface WeekViewProps {
  week: string;
  page: WeekPage;
  moments: CompanionMoment[];
  back: CompanionMoment[];
  user: string;
  online: boolean;
  change: (edit: (p: WeekPage) => WeekPage, delay?: number) => void;
  talk: TalkTurn[];
  setTalk: (t: TalkTurn[]) => void;
  stamp: () => string;
  open?: (room: string, id: string) => void;
  reload: () => void;
  setStatus: (s: string) => void;
  handle?: Ref<WeekViewHandle>;
  selected?: string | null;
  onSelectLine?: (id: string) => void;
}

const day = (at: number, weekday: 'short' | 'long' = 'short') => dateFormat(currentLocale(), { weekday, day: 'numeric', month: 'short' }).format(at);

export function momentLabel(m: CompanionMoment): string {
  const words = m.words.trim().slice(0, 40);
  return `${dateFormat(currentLocale(), { weekday: 'short' }).format(m.at)} · ${words || m.place.title || m.courseTitle}`;
}

const ANSWERS: AnswerKey[] = ['tried', 'surprised', 'next'];
const language = () => (currentLanguage() === 'en' ? null : englishLanguageName(currentLanguage()));

/** Texts about feelings left out of what the AI is sent. */
export function screened<M extends CompanionMoment>(moments: readonly M[]): { moments: M[]; care: Feelings | null } {
  let care: Feelings | null = null;
  const clean = (text: string) => {
    const f = text.trim() ? feelingsIn(text) : null;
    if (f) care = care === 'acute' || f === 'acute' ? 'acute' : 'distress';
    return f ? '' : text;
  };
  return { moments: moments.map((m) => ({ ...m, words: clean(m.words), pins: m.pins.map((p) => ({ ...p, text: clean(p.text) })) })), care };
}

const openSite = (url: string) => window.dispatchEvent(new CustomEvent('kelm-open-lessons-at', { detail: url }));

/** One request to the course's assistant under the companion's purpose; answers the whole text. */
export async function askQovi(room: string, assistant: string, prompt: string, image?: string, purpose = 'qovi'): Promise<string> {
  let answer = '';
  let streamError: string | null = null;
  const question = { assistant, messages: [{ role: 'user', content: prompt }], ...(image ? { image } : {}), purpose };
  await askCourse(room, question, (e) => {
    if (e.type === 'delta') answer += e.text;
    if (e.type === 'error') streamError = e.error;
  });
  if (streamError !== null) throw new Error(streamError);
  return answer;
}

export function WeekView(props: WeekViewProps) {
  const { week, page, moments, change, user } = props;
  const [tick, setTick] = useState(false);
  const rooms = [...new Map(moments.map((m) => [m.room, m.courseTitle || m.room])).entries()];
  const [picked, setPicked] = useState<string | null>(null);
  const room = picked ?? moments[moments.length - 1]?.room ?? null;
  const [busy, setBusy] = useState<'idle' | 'asking' | 'talking'>('idle');
  const [noQuestions, setNoQuestions] = useState(false);
  const [leftOut, setLeftOut] = useState(false);
  const [care, setCare] = useState<Feelings | null>(null);
  const [trimmed, setTrimmed] = useState(0);
  const [proof, setProof] = useState<Record<string, 'pending' | 'yes' | 'no' | 'unknown'>>({});
  const [packError, setPackError] = useState('');
  const nextField = useRef<HTMLTextAreaElement>(null);
  const env = currentEnvironment(useStudio((s) => s.state));
  const site = env?.tools.find((t) => t.id === 'lessons')?.start ?? '';
  const talkRef = useRef(props.talk);
  talkRef.current = props.talk;

  // Pictures: when the view starts and whenever its moments are loaded anew.
  const shown = [...moments, ...props.back];
  const pictures = useMomentPictures(shown, user);
  const { assistant, error: assistantError } = useCourseAssistant(room, props.online);
  const [askError, setAiError] = useState('');
  const aiError = askError || assistantError;
  const { gate: withConsent, card: consentCard } = useAskConsent();

  // The pack: Easel moments only; the one named by the page, else the latest.
  const candidates = moments.filter((m) => m.origin === 'easel');
  const candidate = candidates.find((m) => m.id === page.pack.moment) ?? candidates[candidates.length - 1] ?? null;
  useEffect(() => {
    if (!candidate || proof[candidate.room]) return;
    const r = candidate.room;
    setProof((p) => ({ ...p, [r]: 'pending' }));
    api<Record<string, unknown>>(`/v1/courses/${encodeURIComponent(r)}/proof`).then(
      (a) => setProof((p) => ({ ...p, [r]: a?.on === true ? 'yes' : 'no' })),
      () => setProof((p) => ({ ...p, [r]: 'unknown' })),
    );
  }, [candidate, proof]);

  const ready = !!room && !!assistant && props.online;

  async function ask(checked = false): Promise<void> {
    if (!room || !assistant || !tick || busy !== 'idle') return;
    if (!checked && !(await withConsent(() => void ask(true)))) return;
    setBusy('asking');
    setAiError('');
    setNoQuestions(false);
    setCare(null);
    setLeftOut(false);
    const stamp = props.stamp();
    let underWay = false;
    try {
      const s = screened(moments);
      setCare(s.care);
      // An assistant that reads pictures gets a sheet of the person's own drawings; the prompt then names the
      // pictures actually drawn.
      const hasPicture = (id: string) => !!pictures[id];
      const vision = assistant.vision;
      const fit = fitPrompt(s.moments, (rest) => questionsPrompt(rest, vision ? sheetIds(rest, hasPicture) : [], language()));
      setLeftOut(fit.leftOut);
      const numbered = fit.moments.map((m, i) => ({ id: m.id, n: i + 1, src: pictures[m.id] ?? '' }));
      const onSheet = new Set(vision ? sheetIds(fit.moments, hasPicture) : []);
      const sheet = vision ? await pictureSheet(numbered.filter((p) => onSheet.has(p.id))).catch(() => null) : null;
      const prompt = vision ? questionsPrompt(fit.moments, sheet?.ids ?? [], language()).slice(0, PROMPT_MAX) : fit.prompt;
      underWay = true;
      const answer = await askQovi(room, assistant.id, prompt, sheet?.image);
      if (props.stamp() !== stamp) return;
      if (answer.toUpperCase().includes(PEOPLE_MARK)) setCare((c) => c ?? 'distress');
      const now = Date.now();
      const questions = parseWeekQuestions(answer, fit.moments.map((m) => m.id), now);
      change((p) => ({ ...p, questions, aiSeenAt: now }));
      setNoQuestions(questions.length === 0);
    } catch (e) {
      if (props.stamp() !== stamp) return;
      setAiError(askErrorWords(e));
      if (underWay) change((p) => ({ ...p, aiSeenAt: Date.now() }));
    } finally {
      setBusy('idle');
    }
  }

  async function talk(text: string, asWork = false, checked = false): Promise<'none' | 'people' | 'send' | 'needs-yes' | 'busy'> {
    const words = text.trim();
    if (!words) return 'none';
    if (busy !== 'idle') return 'busy';
    const route = classifyTalk(words, asWork, tick && ready);
    const before = talkRef.current;
    const mine: TalkTurn[] = asWork || checked ? before : [...before, { me: true, text: words.slice(0, 4000) }];
    const put = (turns: TalkTurn[]) => props.setTalk(turns.slice(-40));
    if (route === 'people') {
      const acute = feelingsIn(words) === 'acute';
      put([...mine, { me: false, text: `${translate('qovi.notRightHelp')} ${translate('qovi.notSent')}`, people: true, ...(acute ? { acute: true as const } : {}) }]);
      return route;
    }
    if (route === 'needs-yes') {
      put([...mine, { me: false, text: translate('qovi.talkNeedsYes') }]);
      return route;
    }
    if (route !== 'send') return route;
    put(mine);
    if (!checked && !(await withConsent(() => void talk(words, asWork, true)))) return route;
    setBusy('talking');
    const stamp = props.stamp();
    let screenedOk = false;
    try {
      const s = screened(moments);
      setCare(s.care);
      screenedOk = true;
      const fit = fitPrompt(s.moments, (rest) => talkPrompt(rest, words, asWork, language()));
      const reply = await askQovi(room!, assistant!.id, fit.prompt);
      if (props.stamp() !== stamp) return route;
      const j = judgeReply(reply, words);
      const turn: TalkTurn =
        j.kind === 'answer'
          ? { me: false, text: j.text }
          : j.kind === 'people'
            ? { me: false, text: translate('qovi.notRightHelp'), people: true, ...(j.acute ? { acute: true as const } : {}) }
            : { me: false, text: translate('qovi.stayWithWork') };
      put([...talkRef.current, turn]);
      change((p) => ({ ...p, aiSeenAt: Date.now() }));
    } catch (e) {
      if (props.stamp() !== stamp) return route;
      put([...talkRef.current, { me: false, text: askErrorWords(e) }]);
      if (screenedOk) change((p) => ({ ...p, aiSeenAt: Date.now() }));
    } finally {
      setBusy('idle');
    }
    return route;
  }
  useImperativeHandle(props.handle, () => ({ talk: (text, asWork) => talk(text, asWork), lift }));

  function keepTalk(): void {
    const fitted = fitWeekPage({ ...page, talk: props.talk });
    const kept = fitted.page.talk;
    if (fitted.dropped) {
      props.setTalk(kept);
      setTrimmed(kept.length);
      props.setStatus(translate('qovi.talkTrimmed', { n: kept.length }));
    }
    change((p) => ({ ...p, talk: kept }));
  }

  /** Writes the line into the candidate moment's kept record; answers the moment as listed before, or why not. */
  async function writePack(text: string): Promise<{ before: Record<string, unknown> } | 'gone'> {
    const listed = await caughtList(user, candidate!.room);
    const raw = (Array.isArray(listed) ? listed : []).find((v) => v && typeof v === 'object' && (v as Record<string, unknown>).id === candidate!.id) as Record<string, unknown> | undefined;
    const read = raw ? readMoment(raw) : null;
    if (!raw || !read || !read.kept) return 'gone';
    const old = raw.kept as Record<string, unknown>;
    const line = text.trim().slice(0, PACK_MAX);
    const moment = { ...raw, kept: { at: typeof old.at === 'number' ? old.at : Date.now(), back: typeof old.back === 'string' ? old.back : null, pack: true, line } };
    await caughtSave({ user, room: candidate!.room, id: candidate!.id }, moment, null);
    return { before: raw };
  }

  async function copyToPack(): Promise<void> {
    if (!candidate) return;
    setPackError('');
    try {
      const r = await writePack(page.pack.text);
      if (r === 'gone') {
        setPackError(translate('qovi.momentGone'));
        props.reload();
        return;
      }
      const now = Date.now();
      change((p) => ({ ...p, pack: { text: p.pack.text, moment: candidate.id, copiedAt: now } }));
      props.reload();
    } catch (e) {
      setPackError(translate('qovi.saveFail', { e: askErrorWords(e) }));
    }
  }

  async function lift(lineId: string): Promise<LiftResult> {
    const line = page.lines.find((l) => l.id === lineId);
    const state = candidate ? proof[candidate.room] : undefined;
    if (!candidate || state !== 'yes' || !line || !line.text.trim()) return { kind: 'cannot', note: packNote };
    let r: Awaited<ReturnType<typeof writePack>>;
    try {
      r = await writePack(line.text);
    } catch {
      r = 'gone';
    }
    if (r === 'gone') {
      props.reload();
      return { kind: 'gone' };
    }
    const before = r.before;
    const oldPack = page.pack;
    const now = Date.now();
    const moment = candidate;
    change((p) => ({ ...p, pack: { text: line.text.slice(0, PACK_MAX), moment: moment.id, copiedAt: now }, lines: p.lines.map((l) => (l.id === lineId ? { ...l, lifted: now } : l)) }));
    props.reload();
    return {
      kind: 'done',
      what: momentLabel(moment),
      undo: async () => {
        await caughtSave({ user, room: moment.room, id: moment.id }, before, null);
        change((p) => ({ ...p, pack: oldPack, lines: p.lines.map((l) => (l.id === lineId ? { ...l, lifted: null } : l)) }));
        props.reload();
      },
    };
  }

  const proofState = candidate ? proof[candidate.room] : undefined;
  const packNote = !candidate
    ? translate('qovi.packNone')
    : proofState === 'yes'
      ? translate('qovi.packOn')
      : proofState === 'no'
        ? translate('qovi.packOff')
        : proofState === 'unknown'
          ? translate('qovi.packUnknown')
          : translate('common.loading');
  const lastTalkTurn = props.talk.length;

  return (
    <div className="qovi-week">
      <section className="qovi-section" aria-labelledby={`qm-${week}`}>
        <h2 id={`qm-${week}`}>{translate('qovi.moments')}</h2>
        <p className="set-note">{translate('qovi.momentsSub')}</p>
        {moments.length === 0 && <p>{translate('qovi.momentsNone')}</p>}
        <ul className="qovi-moments">
          {moments.map((m) => (
            <MomentItem key={m.id} m={m} head={`${day(m.at)} · ${m.courseTitle}`} picture={pictures[m.id] ?? null} open={props.open} />
          ))}
        </ul>
      </section>

      <section className="qovi-section">
        <h2>{translate('studio7.yourWords')}</h2>
        <LineList lines={page.lines} selected={props.selected} onSelect={props.onSelectLine} liftedLabel="studio7.inPack" />
      </section>

      <section className="qovi-section qovi-answers">
        {ANSWERS.map((k) => (
          <label key={k} className="qovi-field">
            <span className="qovi-label">{translate(`qovi.p.${k}`)}</span>
            <small>{translate(`qovi.p.${k}Sub`)}</small>
            <DictationField
              fieldRef={k === 'next' ? nextField : undefined}
              data-answer={k}
              maxLength={4000}
              placeholder={translate('qovi.anyLanguage')}
              value={page.answers[k]}
              onChange={(text) => {
                const v = text.slice(0, 4000);
                change((p) => ({ ...p, answers: { ...p.answers, [k]: v } }), 600);
              }}
            />
          </label>
        ))}
      </section>

      <section className="qovi-section">
        <h2>{translate('qovi.questions')}</h2>
        <p className="set-note">{translate('qovi.questionsSub')}</p>
        {page.questions.map((q) => (
          <div key={q.id} className="qovi-question">
            <span className="chip">{translate('qovi.asks')}</span>
            <p>{q.text}</p>
            <div role="group" aria-label={translate('qovi.from')}>
              {q.refs.flatMap((id) => {
                const m = [...moments, ...props.back].find((x) => x.id === id);
                return m ? [
                  <button key={id} type="button" className="pane-btn" title={translate('qovi.openTitle')} onClick={() => props.open?.(m.room, m.id)}>
                    {momentLabel(m)}
                  </button>,
                ] : [];
              })}
            </div>
            <button type="button" className="pane-btn" onClick={() => nextField.current?.focus()}>
              {translate('qovi.answerNext')}
            </button>
            <button type="button" className="pane-btn" onClick={() => change((p) => ({ ...p, questions: p.questions.filter((x) => x.id !== q.id) }))}>
              {translate('qovi.notUseful')}
            </button>
          </div>
        ))}
        {noQuestions && <p>{translate('qovi.noQuestions')}</p>}
        {moments.length === 0 ? (
          <p className="set-note">{translate('qovi.askNeedsMoments')}</p>
        ) : (
          <div className="qovi-optin">
            <h3>{translate('qovi.optinTitle')}</h3>
            <p className="set-note">{translate(assistant?.vision && moments.some((m) => m.origin === 'easel') ? 'qovi.optinPictures' : 'qovi.optinWords')}</p>
            {rooms.length > 1 && (
              <div role="group" aria-label={translate('qovi.through')}>
                <span>{translate('qovi.through')}</span>
                {rooms.map(([r, name]) => (
                  <button key={r} type="button" className="pane-btn" aria-pressed={r === room} onClick={() => setPicked(r)}>
                    {name}
                  </button>
                ))}
              </div>
            )}
            <AssistantNotes assistant={assistant} online={props.online} error={aiError} />
            <label>
              <input type="checkbox" checked={tick} onChange={(e) => setTick(e.target.checked)} /> {translate('qovi.yesThisWeek')}
            </label>
            <p className="set-note">{translate('qovi.yesThisTime')}</p>
            {consentCard}
            <button type="button" className="pane-btn" disabled={!tick || !ready || busy !== 'idle'} onClick={() => void ask()}>
              {busy === 'asking' ? translate('qovi.reading') : translate('qovi.ask')}
            </button>
            {leftOut && <p>{translate('qovi.askLeft')}</p>}
            {care && (
              <>
                <p>{translate('qovi.leftOut')}</p>
                <QoviCare acute={care === 'acute'} />
              </>
            )}
          </div>
        )}
        <p className="set-note">{translate('qovi.neverSays')}</p>
      </section>

      <section className="qovi-section">
        <h2>{translate('qovi.back')}</h2>
        {props.back.length === 0 && <p className="set-note">{translate('qovi.backNone')}</p>}
        {props.back.map((m) => {
          const entry = page.back[m.id] ?? { now: '', shown: false };
          return (
            <div key={m.id} className="qovi-backitem">
              <p className="set-note">{translate('qovi.backSub', { what: m.place.title || m.courseTitle, day: day(m.at, 'long') })}</p>
              <div className="qovi-now">
                <h3>{translate('qovi.now')}</h3>
                {pictures[m.id] && <img src={pictures[m.id]} alt={translate('qovi.pictureAlt', { where: m.place.title || m.courseTitle })} width={120} />}
                <label>
                  {translate('qovi.backNow')}
                  <textarea
                    rows={3}
                    maxLength={4000}
                    placeholder={translate('qovi.backHint')}
                    value={entry.now}
                    onChange={(e) => {
                      const now = e.target.value.slice(0, 4000);
                      change((p) => ({ ...p, back: { ...p.back, [m.id]: { now, shown: now.trim() ? (p.back[m.id]?.shown ?? false) : false } } }), 600);
                    }}
                  />
                </label>
                {!entry.shown && (
                  <button type="button" className="pane-btn" disabled={!entry.now.trim()} onClick={() => change((p) => ({ ...p, back: { ...p.back, [m.id]: { now: entry.now, shown: true } } }))}>
                    {translate('qovi.reveal')}
                  </button>
                )}
              </div>
              <div className="qovi-then">
                <h3>{translate('qovi.then', { day: day(m.at) })}</h3>
                {entry.shown ? <p>{m.words.trim() ? `“${m.words.trim()}”` : translate('qovi.noWordsThen')}</p> : <p className="set-note">{translate('qovi.veil')}</p>}
              </div>
              {entry.shown && <p className="set-note">{translate('qovi.sideBySide')}</p>}
            </div>
          );
        })}
      </section>

      <section className="qovi-section">
        <h2>{translate('qovi.pack')}</h2>
        <p className="set-note">{translate('qovi.packSub')}</p>
        <div className="qovi-packq">
          <span className="chip">{translate('qovi.qoviAsks')}</span> {translate('qovi.packQuestion')}
        </div>
        {candidates.length > 1 && (
          <label>
            {translate('qovi.packWith')}
            <select value={candidate?.id ?? ''} onChange={(e) => change((p) => ({ ...p, pack: { ...p.pack, moment: e.target.value, copiedAt: null } }))}>
              {candidates.map((m) => (
                <option key={m.id} value={m.id}>
                  {momentLabel(m)}
                </option>
              ))}
            </select>
          </label>
        )}
        <label>
          {translate('qovi.packLine')}
          <input
            type="text"
            maxLength={PACK_MAX}
            placeholder={translate('qovi.packHint')}
            value={page.pack.text}
            onChange={(e) => {
              const text = e.target.value.slice(0, PACK_MAX);
              change((p) => ({ ...p, pack: { ...p.pack, text, copiedAt: null } }), 600);
            }}
          />
        </label>
        <button type="button" className="pane-btn" disabled={!candidate || proofState !== 'yes' || !page.pack.text.trim()} onClick={() => void copyToPack()}>
          {translate('qovi.copy')}
        </button>
        {candidate && <span> {translate('qovi.packGoes', { what: momentLabel(candidate) })}</span>}
        <p className="set-note">{packNote}</p>
        {packError && <ErrorLine>{packError}</ErrorLine>}
        {page.pack.copiedAt !== null && (
          <div className="qovi-copied">
            <p>{translate('qovi.copied')}</p>
            <p>“{page.pack.text}”</p>
            <p className="set-note">{translate('qovi.copiedNote')}</p>
          </div>
        )}
      </section>

      <section className="qovi-section">
        <h2>{translate('qovi.talk')}</h2>
        <p className="set-note">{translate('qovi.talkSub')}</p>
        <ol className="qovi-talk" aria-live="polite">
          {props.talk.map((turn, i) => {
            const before = props.talk[i - 1];
            const after = props.talk[i + 1];
            const offerWork = turn.people && before?.me && before.text.trim() && (!after || after.me || after.text === translate('qovi.talkNeedsYes'));
            return (
              <li key={i} className={turn.me ? 'qovi-me' : 'qovi-ai'}>
                {turn.me ? (
                  <>
                    <strong>{translate('qovi.you')}</strong> {turn.text}
                  </>
                ) : turn.people ? (
                  <>
                    <span className="chip">{translate('qovi.pointsToPeople')}</span>
                    {turn.acute && <strong>{translate('qovi.acuteLead')}</strong>}
                    <p>{turn.text}</p>
                    <QoviCare acute={turn.acute === true} />
                    {offerWork && (
                      <>
                        <p className="set-note">{translate('qovi.asWorkNote')}</p>
                        <button type="button" className="pane-btn" disabled={busy !== 'idle'} onClick={() => void talk(before!.text, true)}>
                          {translate('qovi.sendAsWork')}
                        </button>
                      </>
                    )}
                  </>
                ) : (
                  <>
                    <span className="chip">{translate('qovi.aiQovi')}</span>
                    <AnswerText text={turn.text} site={site} open={openSite} />
                  </>
                )}
              </li>
            );
          })}
        </ol>
        {busy === 'talking' && <p>{translate('ask.thinking')}</p>}
        {lastTalkTurn > 0 && (
          <div>
            {props.talk.length > page.talk.length && (
              <button type="button" className="pane-btn" onClick={keepTalk}>
                {translate('qovi.keepTalk')}
              </button>
            )}
            <button
              type="button"
              className="pane-btn"
              onClick={() => {
                props.setTalk([]);
                change((p) => ({ ...p, talk: [] }));
              }}
            >
              {translate('qovi.clearTalk')}
            </button>
            {props.talk.length === page.talk.length && <p>{translate('qovi.talkKept')}</p>}
            {trimmed > 0 && <p>{translate('qovi.talkTrimmed', { n: trimmed })}</p>}
          </div>
        )}
      </section>
    </div>
  );
}
