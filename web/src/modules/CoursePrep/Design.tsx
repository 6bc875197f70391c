// Backward design: learners, outcomes, evidence, activities, the alignment checks and the studio brief, saved into
// the course project with the revision read. The AI only offers outcomes and asks questions.
import { useEffect, useState } from 'react';
import { api } from '../../frame/apiCore';
import { keep_help_draft, measure_help_draft, record_help_fact } from '../../frame/aihelp/record';
import { useDirty } from '../../frame/dirty';
import { DESIGN_QUESTION, DESIGN_SUGGEST } from '../../frame/pageHelpers';
import { ModeSwitch } from '../../frame/kit3';
import { ErrorLine, Why, WhySwitch, t, useLoad } from './parts';
import { currentLanguage } from '../../i18n/lang';
import { methodLibrary, methodName, METHODS } from './methods';
import { coursePath, shownError } from './prep';
import { MakeProject } from './Project';
import { EVIDENCE_KINDS, KNOWLEDGE, LEVELS, bloomTable, designChecks, nextId, readDesign, removeOutcome, verbHint, type Design as DesignRecord, type Outcome } from './design';

type Tab = 'learners' | 'outcomes' | 'evidence' | 'activities' | 'alignment' | 'methods' | 'brief';

interface OutcomeOption {
  text: string;
  process?: string;
  knowledge?: string;
  why?: string;
  lessons?: { title: string; found?: boolean }[];
}

interface ServerRecord {
  design?: unknown;
  sha?: string;
  project?: boolean;
  outline?: { slug: string; title: string }[];
  ai?: { on?: boolean; critic?: string };
}

export function BackwardDesign({ slug }: { slug: string }) {
  const rec = useLoad(() => api<ServerRecord>(coursePath(slug, 'design')).then((r) => r ?? {}), [slug]);
  const [design, setDesign] = useState<DesignRecord | null>(null);
  const [sha, setSha] = useState<string | undefined>(undefined);
  const [tab, setTab] = useState<Tab | null>(null);
  const [dirty, setDirty] = useState(false);
  const [note, setNote] = useState('');
  const [said, setSaid] = useState('');
  const [error, setError] = useState('');
  const [options, setOptions] = useState<{ model?: string; options?: OutcomeOption[] } | null>(null);
  // AI drafts of outcomes taken as a start, by outcome id, measured against the words saved.
  const [drafts, setDrafts] = useState<Record<string, string>>({});
  const [questions, setQuestions] = useState<{ model?: string; questions?: { about: string; question: string }[] } | null>(null);
  useDirty(dirty);
  useEffect(() => {
    if (!rec.value) return;
    const d = readDesign(rec.value.design);
    setDesign(d);
    setSha(rec.value.sha);
    setTab((x) => x ?? (d.learners ? 'outcomes' : 'learners'));
  }, [rec.value]);
  const ask = async () => {
    if (!design) return;
    setError('');
    try {
      setQuestions(await api(coursePath(slug, 'design', 'questions'), { method: 'POST', body: { design } }));
    } catch (e) {
      setError(shownError(e));
    }
  };
  const suggest = async () => {
    if (!design) return;
    setError('');
    try {
      setOptions(await api(coursePath(slug, 'design', 'suggest-outcomes'), { method: 'POST', body: { design } }));
    } catch (e) {
      setError(shownError(e));
    }
  };
  // The studio bar's actions on the design step ask for the same as the buttons here.
  useEffect(() => {
    const onSuggest = () => void suggest();
    const onQuestion = () => void ask();
    window.addEventListener(DESIGN_SUGGEST, onSuggest);
    window.addEventListener(DESIGN_QUESTION, onQuestion);
    return () => {
      window.removeEventListener(DESIGN_SUGGEST, onSuggest);
      window.removeEventListener(DESIGN_QUESTION, onQuestion);
    };
  });
  if (!rec.value || !design) return rec.error ? <p data-screen="design">{rec.error}</p> : <p>…</p>;
  if (!rec.value.project) return <MakeProject slug={slug} why="des.needProject" onMade={rec.reload} />;
  const edit = (d: DesignRecord) => {
    setDesign(d);
    setDirty(true);
    setSaid('');
  };
  const save = async () => {
    setError('');
    try {
      const a = await api<{ design?: unknown; sha?: string }>(coursePath(slug, 'design'), { method: 'POST', body: { design, sha, message: note } });
      setDesign(readDesign(a?.design ?? design));
      setSha(a?.sha);
      setNote('');
      setDirty(false);
      setSaid(t('des.saved'));
      const saved = readDesign(a?.design ?? design).outcomes;
      for (const o of saved) if (drafts[o.id]) measure_help_draft(drafts[o.id], o.text);
      setDrafts((d) => Object.fromEntries(Object.entries(d).filter(([id]) => !saved.some((o) => o.id === id))));
    } catch (e) {
      setError(shownError(e));
    }
  };
  const takeOption = (o: OutcomeOption) => {
    if (design.outcomes.some((x) => x.text === o.text)) return;
    const id = nextId('CO', design.outcomes.map((x) => x.id));
    edit({ ...design, outcomes: [...design.outcomes, { id, text: o.text, process: (LEVELS as readonly string[]).includes(o.process ?? '') ? (o.process as Outcome['process']) : '', knowledge: o.knowledge ?? '', aiHelped: true }] });
    record_help_fact('O', 'start', slug);
    setDrafts((d) => ({ ...d, [id]: keep_help_draft('O', slug, o.text) }));
  };
  const checks = designChecks(design);
  const tabs: { id: Tab; label: string }[] = [
    { id: 'learners', label: t('des.t.learners') },
    { id: 'outcomes', label: t('des.t.outcomes', { n: design.outcomes.length }) },
    { id: 'evidence', label: t('des.t.evidence', { n: design.evidence.length }) },
    { id: 'activities', label: t('des.t.activities', { n: design.activities.length }) },
    { id: 'alignment', label: t('des.t.alignment') },
    { id: 'methods', label: t('des.t.methods') },
    { id: 'brief', label: t('des.t.brief') },
  ];
  const setOutcome = (i: number, patch: Partial<Outcome>) => edit({ ...design, outcomes: design.outcomes.map((o, j) => (j === i ? { ...o, ...patch } : o)) });
  return (
    <section className="cprep des" data-screen="design" data-course={slug}>
      <WhySwitch />
      <ModeSwitch label={t('des.views')} value={tab ?? 'learners'} options={tabs} onChange={setTab} />
      {tab === 'learners' && (
        <div className="tch-sec">
          <textarea aria-label={t('des.learners')} placeholder={t('des.learners')} value={design.learners} onChange={(e) => edit({ ...design, learners: e.target.value })} />
          <label>
            {t('des.credits')} <input type="number" min={0} max={40} value={design.credits} onChange={(e) => edit({ ...design, credits: Math.max(0, Math.min(40, Number(e.target.value) || 0)) })} />
          </label>
          <label>
            {t('des.hoursPerCredit')}{' '}
            <select value={design.hoursPerCredit} onChange={(e) => edit({ ...design, hoursPerCredit: Number(e.target.value) as 30 | 15 | 14 })}>
              {[30, 15, 14].map((h) => (
                <option key={h} value={h}>
                  {h}
                </option>
              ))}
            </select>
          </label>
          <label>
            {t('des.weeks')} <input type="number" min={0} max={52} value={design.weeks} onChange={(e) => edit({ ...design, weeks: Math.max(0, Math.min(52, Number(e.target.value) || 0)) })} />
          </label>
        </div>
      )}
      {tab === 'outcomes' && (
        <div className="tch-sec">
          {design.outcomes.map((o, i) => {
            const hint = verbHint(o.text);
            return (
              <div key={o.id} className="cprep-box" data-outcome={o.id}>
                <strong>{o.id}</strong> <input aria-label={t('des.outcomeText')} value={o.text} onChange={(e) => setOutcome(i, { text: e.target.value })} />
                <select aria-label={t('des.level')} value={o.process} onChange={(e) => setOutcome(i, { process: e.target.value as Outcome['process'] })}>
                  <option value="">{t('des.notSet')}</option>
                  {LEVELS.map((l) => (
                    <option key={l} value={l}>
                      {t(`des.l.${l}`)}
                    </option>
                  ))}
                </select>
                <select aria-label={t('des.knowledge')} value={o.knowledge} onChange={(e) => setOutcome(i, { knowledge: e.target.value })}>
                  <option value="">{t('des.notSet')}</option>
                  {KNOWLEDGE.map((k) => (
                    <option key={k} value={k}>
                      {t(`des.k.${k}`)}
                    </option>
                  ))}
                </select>
                {hint && (
                  <button type="button" className="chip" data-hint={hint} disabled={hint === o.process} onClick={() => setOutcome(i, { process: hint })}>
                    {t('des.verbSays', { level: t(`des.l.${hint}`) })}
                  </button>
                )}
                <button type="button" className="chip" onClick={() => edit(removeOutcome(design, o.id))}>
                  {t('des.remove')}
                </button>
              </div>
            );
          })}
          {rec.value.ai?.on && (
            <button type="button" className="pane-btn" onClick={() => void suggest()}>
              {t('des.suggest')}
            </button>
          )}
          {options && (
            <div className="cprep-box" data-options>
              <p className="tch-note">{t('des.optionsNote', { model: options.model ?? '' })}</p>
              {(options.options ?? []).map((o, i) => {
                const added = design.outcomes.some((x) => x.text === o.text);
                const all = (o.lessons ?? []).every((l) => l.found);
                return (
                  <div key={i} data-option={i}>
                    <p>{[o.text, o.process, o.knowledge, o.why].filter(Boolean).join(' · ')}</p>
                    <p className={all ? 'tch-note' : 'cprep-warn'}>
                      {t('des.builtBy')} {(o.lessons ?? []).map((l) => (l.found ? l.title : `${l.title} (${t('des.notInOutline')})`)).join(', ')}
                    </p>
                    {added ? (
                      <small>{t('des.optionAdded')}</small>
                    ) : (
                      <button type="button" className="chip" onClick={() => takeOption(o)}>
                        {t('des.useStart')}
                      </button>
                    )}
                  </div>
                );
              })}
            </div>
          )}
          <button type="button" className="pane-btn" onClick={() => edit({ ...design, outcomes: [...design.outcomes, { id: nextId('CO', design.outcomes.map((o) => o.id)), text: '', process: '', knowledge: '' }] })}>
            {t('des.addOutcome')}
          </button>
        </div>
      )}
      {tab === 'evidence' && (
        <div className="tch-sec">
          {design.evidence.map((e, i) => (
            <div key={e.id} className="cprep-box" data-evidence={e.id}>
              <strong>{e.id}</strong> <input aria-label={t('des.title')} value={e.title} onChange={(x) => edit({ ...design, evidence: design.evidence.map((y, j) => (j === i ? { ...y, title: x.target.value } : y)) })} />
              <select value={e.kind} onChange={(x) => edit({ ...design, evidence: design.evidence.map((y, j) => (j === i ? { ...y, kind: x.target.value } : y)) })}>
                {EVIDENCE_KINDS.map((k) => (
                  <option key={k} value={k}>
                    {t(`des.e.${k.replace(' ', '-')}`)}
                  </option>
                ))}
              </select>
              <input type="number" aria-label={t('des.weight')} min={0} max={100} value={e.weight} onChange={(x) => edit({ ...design, evidence: design.evidence.map((y, j) => (j === i ? { ...y, weight: Math.max(0, Math.min(100, Number(x.target.value) || 0)) } : y)) })} />
              <label>
                <input type="checkbox" checked={e.internal} onChange={(x) => edit({ ...design, evidence: design.evidence.map((y, j) => (j === i ? { ...y, internal: x.target.checked } : y)) })} /> {t('des.internal')}
              </label>
              <OutcomeTicks outcomes={design.outcomes} chosen={e.outcomes} onChange={(outcomes) => edit({ ...design, evidence: design.evidence.map((y, j) => (j === i ? { ...y, outcomes } : y)) })} />
            </div>
          ))}
          <button type="button" className="pane-btn" onClick={() => edit({ ...design, evidence: [...design.evidence, { id: nextId('A', design.evidence.map((e) => e.id)), title: '', kind: 'studio project', weight: 0, internal: false, process: '', outcomes: [], criteria: '' }] })}>
            {t('des.addEvidence')}
          </button>
        </div>
      )}
      {tab === 'activities' && (
        <div className="tch-sec">
          {design.activities.map((a, i) => (
            <div key={a.id} className="cprep-box" data-activity={a.id}>
              <strong>{a.id}</strong> <input aria-label={t('des.title')} value={a.title} onChange={(x) => edit({ ...design, activities: design.activities.map((y, j) => (j === i ? { ...y, title: x.target.value } : y)) })} />
              <input type="number" aria-label={t('des.minutes')} min={0} max={6000} value={a.minutes} onChange={(x) => edit({ ...design, activities: design.activities.map((y, j) => (j === i ? { ...y, minutes: Math.max(0, Math.min(6000, Number(x.target.value) || 0)) } : y)) })} />
              <OutcomeTicks outcomes={design.outcomes} chosen={a.outcomes} onChange={(outcomes) => edit({ ...design, activities: design.activities.map((y, k) => (k === i ? { ...y, outcomes } : y)) })} />
              <MethodPick chosen={a.methods} onChange={(methods) => edit({ ...design, activities: design.activities.map((y, k) => (k === i ? { ...y, methods } : y)) })} />
            </div>
          ))}
          <button type="button" className="pane-btn" onClick={() => edit({ ...design, activities: [...design.activities, { id: nextId('T', design.activities.map((a) => a.id)), title: '', minutes: 0, lessons: [], outcomes: [], methods: [] }] })}>
            {t('des.addActivity')}
          </button>
        </div>
      )}
      {tab === 'alignment' && (
        <div className="tch-sec" data-checks>
          <ul>
            {checks.map((c, i) => (
              <li key={i} className={c.ok ? 'cprep-ok' : 'cprep-warn'} data-check={c.key}>
                {t(c.key, c.values)}
                {!c.ok && <Why principle={c.principle} />}
              </li>
            ))}
          </ul>
          <table>
            <tbody>
              {design.outcomes.map((o) => (
                <tr key={o.id}>
                  <td>{`${o.id} ${o.text}`}</td>
                  <td>{o.process ? t(`des.l.${o.process}`) : t('des.notSet')}</td>
                  <td>
                    {design.evidence
                      .filter((e) => e.outcomes.includes(o.id))
                      .map((e) => `${e.id} ${e.weight}%`)
                      .join(', ')}
                  </td>
                  <td>
                    {design.activities
                      .filter((a) => a.outcomes.includes(o.id))
                      .map((a) => a.id)
                      .join(', ')}
                  </td>
                </tr>
              ))}
            </tbody>
          </table>
          <BloomTable design={design} />
          {rec.value.ai?.on ? (
            <button type="button" className="pane-btn" onClick={() => void ask()}>
              {t('des.question')}
            </button>
          ) : (
            <p className="tch-note">{t('teach4.noAi')}</p>
          )}
          {questions && (
            <>
              <p className="tch-note">{t('des.questionNote', { model: questions.model ?? rec.value.ai?.critic ?? '' })}</p>
              <ul>
                {(questions.questions ?? []).map((q, i) => (
                  <li key={i}>{`${q.about === 'course' ? t('des.theCourse') : q.about}: ${q.question}`}</li>
                ))}
              </ul>
            </>
          )}
        </div>
      )}
      {tab === 'methods' && <MethodLibrary design={design} />}
      {tab === 'brief' && <textarea className="tch-sec" aria-label={t('des.t.brief')} value={design.brief} rows={8} onChange={(e) => edit({ ...design, brief: e.target.value })} />}
      <div className="v3-btns">
        <input aria-label={t('des.note')} placeholder={t('des.note')} value={note} onChange={(e) => setNote(e.target.value)} />
        <button type="button" className="pane-btn primary" disabled={!dirty} onClick={() => void save()}>
          {t('des.save')}
        </button>
      </div>
      {said && <p role="status">{said}</p>}
      <ErrorLine text={error} />
    </section>
  );
}

function OutcomeTicks({ outcomes, chosen, onChange }: { outcomes: Outcome[]; chosen: string[]; onChange: (ids: string[]) => void }) {
  return (
    <>
      {outcomes.map((o) => (
        <label key={o.id}>
          <input type="checkbox" checked={chosen.includes(o.id)} onChange={(x) => onChange(x.target.checked ? [...chosen, o.id] : chosen.filter((z) => z !== o.id))} /> {o.id}
        </label>
      ))}
    </>
  );
}

function BloomTable({ design }: { design: DesignRecord }) {
  return (
    <table className="des-bloom" data-bloom aria-label={t('des.bloom')}>
      <caption>{t('des.bloom')}</caption>
      <thead>
        <tr>
          <th scope="col">{t('des.knowledge')}</th>
          {LEVELS.map((l) => (
            <th key={l} scope="col">
              {t(`des.l.${l}`)}
            </th>
          ))}
        </tr>
      </thead>
      <tbody>
        {bloomTable(design).map((row) => (
          <tr key={row.knowledge} data-knowledge={row.knowledge}>
            <th scope="row">{t(`des.k.${row.knowledge}`)}</th>
            {row.cells.map((ids, i) => (
              <td key={LEVELS[i]} data-level={LEVELS[i]}>
                {ids.join(', ')}
              </td>
            ))}
          </tr>
        ))}
      </tbody>
    </table>
  );
}

function MethodLibrary({ design }: { design: DesignRecord }) {
  const [onlyUsed, setOnlyUsed] = useState(false);
  const groups = methodLibrary(design, currentLanguage() === 'hi', onlyUsed);
  return (
    <div className="tch-sec" data-methods>
      <label>
        <input type="checkbox" checked={onlyUsed} onChange={(e) => setOnlyUsed(e.target.checked)} /> {t('des.m.onlyUsed')}
      </label>
      {!groups.length && <p className="tch-note">{t('des.m.noneUsed')}</p>}
      {groups.map((g) => (
        <section key={g.group} data-method-group={g.group}>
          <h3>{t(`des.m.${g.group}`)}</h3>
          {g.methods.map((m) => (
            <article key={m.id} className="cprep-box" data-method={m.id}>
              <h4>{m.name}</h4>
              <p>{m.what}</p>
              <p className="tch-note">
                {t('des.m.evidence')} {m.evidence}
              </p>
              <p className="tch-note">
                {t('des.m.studio')} {m.studio}
              </p>
              <p data-used-by>{m.usedBy.length ? t('des.m.usedBy', { list: m.usedBy.join(', ') }) : t('des.m.unused')}</p>
            </article>
          ))}
        </section>
      ))}
    </div>
  );
}

function MethodPick({ chosen, onChange }: { chosen: string[]; onChange: (ids: string[]) => void }) {
  const hindi = currentLanguage() === 'hi';
  return (
    <span data-activity-methods>
      {chosen.map((id) => (
        <button key={id} type="button" className="chip" aria-label={t('des.m.remove', { name: methodName(id, hindi) })} onClick={() => onChange(chosen.filter((x) => x !== id))}>
          {methodName(id, hindi)} ×
        </button>
      ))}
      <select aria-label={t('des.m.add')} value="" onChange={(e) => e.target.value && onChange([...chosen, e.target.value])}>
        <option value="">{t('des.m.add')}</option>
        {METHODS.filter((m) => !chosen.includes(m.id)).map((m) => (
          <option key={m.id} value={m.id}>
            {m.name[hindi ? 1 : 0]}
          </option>
        ))}
      </select>
    </span>
  );
}
