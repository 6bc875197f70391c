// A handed-in pack as an examiner reads it, names hidden; for a teacher who may mark, the assessment form under it.
import { useEffect, useState } from 'react';
import { translate, translateCount } from '../../i18n/lang';
import { api } from '../../frame/apiCore';
import { Loading, ErrorLine } from '../../frame/kit3';
import { partView } from '../../frame/parts';

const AiDeclaration = partView('AiDeclaration');
const LiftedDecisions = partView('LiftedDecisions');
import { checkinLines, failureText, readCheckinSummary, type Outcome } from '../../frame/evidence';

type Rec = Record<string, unknown>;
type Api = (path: string, options?: { method?: 'POST'; body?: unknown }) => Promise<unknown>;
const rec = (v: unknown): Rec => (v && typeof v === 'object' && !Array.isArray(v) ? (v as Rec) : {});
const list = (v: unknown): Rec[] => (Array.isArray(v) ? v.map(rec) : []);
const str = (v: unknown): string => (typeof v === 'string' ? v : '');

export const LEVELS = ['strong', 'developing', 'beginning'] as const;
export type Level = (typeof LEVELS)[number];
export const NOTE_MIN = 20;
export const NOTE_MAX = 3000;

/** Whether an assessment may be saved: every outcome has a level and the note is 20 to 3000 characters. */
export function canSaveMark(outcomes: readonly Outcome[], levels: Record<string, Level | undefined>, note: string): boolean {
  const n = note.trim().length;
  return outcomes.length > 0 && outcomes.every((o) => !!levels[o.id]) && n >= NOTE_MIN && n <= NOTE_MAX;
}

export interface EvidencePackViewProps {
  /** The course slug. */
  course: string;
  /** The handed-in pack's id (`mine.id` of the proof state, or a pack of the teacher's list). */
  pack: string;
  /** The course's outcomes, when the opener has them; else they are read from the pack's answer. */
  outcomes?: readonly Outcome[];
  /** Called with the new proof state after an assessment is recorded. */
  onMarked?: (state: unknown) => void;
  deps?: { api?: Api };
}

/** The pack view of a handed-in evidence pack, with its assessment form for a teacher who may mark. */
export function EvidencePackView(props: EvidencePackViewProps) {
  const call: Api = props.deps?.api ?? ((p, o) => api(p, o));
  const base = `/v1/courses/${encodeURIComponent(props.course)}/proof`;
  const [answer, setAnswer] = useState<Rec | null>(null);
  const [error, setError] = useState<string | null>(null);
  useEffect(() => {
    let live = true;
    setAnswer(null);
    setError(null);
    call(`${base}/pack/${encodeURIComponent(props.pack)}`).then(
      (a) => live && setAnswer(rec(a)),
      (e: unknown) => live && setError(failureText(e)),
    );
    return () => {
      live = false;
    };
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [base, props.pack]);
  if (error) return <ErrorLine>{error}</ErrorLine>;
  if (!answer) return <Loading />;
  const pack = rec(answer.pack ?? answer);
  const moments = rec(pack.outcomes);
  const outcomes: Outcome[] = props.outcomes?.length
    ? [...props.outcomes]
    : list(answer.outcomes).map((o) => ({ id: String(o.id ?? ''), name: str(o.name), what: str(o.what) }));
  const shown = outcomes.length ? outcomes : Object.keys(moments).map((id) => ({ id, name: id, what: '' }));
  const brief = rec(answer.brief ?? pack.brief);
  const decisions = list(pack.decisions);
  const ai = list(pack.ai);
  const aimap = pack.aimap && typeof pack.aimap === 'object' ? (pack.aimap as Parameters<typeof AiDeclaration>[0]['lifted']) : null;
  const checkins = readCheckinSummary(answer.checkins ?? pack.checkins);
  const statements = list(answer.statements ?? pack.statements).filter((w) => !w.state || w.state === 'given');
  return (
    <section className="evp-view" data-evidence="view">
      <p className="set-note">{translate('pom.x.lede')}</p>
      {str(brief.text) && (
        <div className="qovi-box">
          <h3>{translate('pom.x.brief')}</h3>
          <p>{str(brief.text)}</p>
        </div>
      )}
      {shown.map((o) => (
        <div key={o.id} className="qovi-box evp-outcome">
          <h3>{o.name}</h3>
          {list(moments[o.id]).map((m, i) => (
            <article key={i} className="evp-moment">
              {str(m.image) && <img src={str(m.image)} alt="" />}
              <div>
                <strong>{str(m.title)}</strong>
                <p className="set-note">
                  {translate(`pom.kind.${str(m.kind) || 'note'}`)} · {str(m.date)}
                  {m.dead === true ? ` · ${translate('pom.x.dead')}` : ''}
                </p>
                <p>{str(m.line)}</p>
              </div>
            </article>
          ))}
        </div>
      ))}
      {decisions.length > 0 && <LiftedDecisions copies={decisions} />}
      <div className="qovi-box">
        <h3>{translate('pom.ai')}</h3>
        {pack.aiIncluded !== true ? (
          <p className="set-note">{translate('pom.x.noAiList')}</p>
        ) : ai.length === 0 ? (
          <p className="set-note">{translate('pom.x.noAi')}</p>
        ) : (
          <ul>
            {ai.map((e, i) => (
              <li key={i}>
                {str(e.what)} · {translate(`pom.ai.${str(e.did) || 'took'}`)}
                {str(e.line) ? ` · ${str(e.line)}` : ''}
              </li>
            ))}
          </ul>
        )}
      </div>
      {aimap && <AiDeclaration lifted={aimap} mode="examiner" />}
      {checkins && (
        <div className="qovi-box" data-evidence="checkins">
          <h3>{translate('pci.head')}</h3>
          {checkinLines(checkins, translate, translateCount).map((line, i) => (
            <p key={i}>{line}</p>
          ))}
        </div>
      )}
      {statements.length > 0 && (
        <div className="qovi-box" data-evidence="statements">
          <h3>{translate('pom.statements')}</h3>
          <ul>
            {statements.map((w, i) => (
              <li key={i}>
                <p className="set-note">{[str(w.relation) && translate(`pwi.rel.${str(w.relation)}`), str(w.often) && translate(`pwi.often.${str(w.often)}`)].filter(Boolean).join(' · ')}</p>
                <p>{str(w.text)}</p>
              </li>
            ))}
          </ul>
        </div>
      )}
      {answer.canMark === true && <MarkForm course={props.course} pack={props.pack} outcomes={shown} again={!!answer.mark || !!answer.a1} call={call} base={base} onMarked={props.onMarked} />}
    </section>
  );
}

function MarkForm(props: { course: string; pack: string; outcomes: Outcome[]; again: boolean; call: Api; base: string; onMarked?: (state: unknown) => void }) {
  const [levels, setLevels] = useState<Record<string, Level | undefined>>({});
  const [note, setNote] = useState('');
  const [busy, setBusy] = useState(false);
  const [said, setSaid] = useState<{ ok: boolean; text: string } | null>(null);
  const [again, setAgain] = useState(props.again);
  const save = async () => {
    setBusy(true);
    setSaid(null);
    try {
      const state = await props.call(`${props.base}/mark`, { method: 'POST', body: { pack: props.pack, levels, note: note.trim() } });
      setSaid({ ok: true, text: translate('pom.c.marked') });
      setAgain(true);
      props.onMarked?.(state);
    } catch (e) {
      setSaid({ ok: false, text: failureText(e) });
    } finally {
      setBusy(false);
    }
  };
  return (
    <form className="qovi-box evp-mark" onSubmit={(e) => (e.preventDefault(), void save())}>
      <h3>{translate('pom.m.title')}</h3>
      {props.outcomes.map((o) => (
        <fieldset key={o.id}>
          <legend>{o.name}</legend>
          {LEVELS.map((l) => (
            <label key={l}>
              <input type="radio" name={`lv-${o.id}`} checked={levels[o.id] === l} onChange={() => setLevels({ ...levels, [o.id]: l })} /> {translate(`pom.m.${l}`)}
            </label>
          ))}
        </fieldset>
      ))}
      <label className="trail-field">
        <span>{translate('pom.m.note')}</span>
        <textarea rows={4} maxLength={NOTE_MAX} value={note} onChange={(e) => setNote(e.target.value)} />
      </label>
      <button type="submit" className="primary" disabled={busy || !canSaveMark(props.outcomes, levels, note)}>
        {translate(again ? 'pom.m.saveAgain' : 'pom.m.save')}
      </button>
      {said && <p role={said.ok ? 'status' : 'alert'}>{said.text}</p>}
    </form>
  );
}
