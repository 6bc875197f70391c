// The new-course wizard: a starting point, how the course is offered (the weeks that fit), and the name.
import { useEffect, useMemo, useRef, useState } from 'react';
import { translateCount } from '../../i18n/lang';
import { api } from '../../frame/apiCore';
import { apiPath } from '../../frame/outbox';
import { ErrorLine, Head, Warn, projectLine, t } from './parts';
import { shownError } from './prep';
import { MoodleImport } from './MoodleImport';
import { Adaptable } from './Project';
import {
  DEFAULT_SHAPE, ROLES, SEM_PATTERNS, TITLE_FORM_LIMIT, TITLE_MAX, blankSource, canContinue, canMake, defaultStartKind, fitWeeks, itemHours, makeBody, meter, nextRole, outcomeFate, shapeFlags, shapeValues, sourceHours, startList,
  type Role, type Shape, type ShapeKind, type Source, type StartKind, type WeekDetail,
} from './shape';

type Step = 'start' | 'shape' | 'make';
const KINDS: ShapeKind[] = ['sem', 'half', 'tavrel', 'nptel', 'ws'];
const START_KINDS: StartKind[] = ['mine', 'nptel', 'seed', 'blank', 'moodle'];

interface Made {
  title?: string;
  slug?: string;
  sections?: number;
  lessons?: number;
  project?: { repo?: string; error?: string };
}

export function NewCourse({ start = '', onCancel, onMade }: { start?: string; onCancel: () => void; onMade: (slug: string) => void }) {
  const [list, setList] = useState<Source[]>([]);
  const [listError, setListError] = useState('');
  const [kind, setKind] = useState<StartKind | null>(null);
  const [chosen, setChosen] = useState<Source | null>(null);
  const [details, setDetails] = useState<WeekDetail[] | null>(null);
  const [search, setSearch] = useState('');
  const [step, setStep] = useState<Step>('start');
  const [shape, setShape] = useState<Shape>(DEFAULT_SHAPE);
  const [roles, setRoles] = useState<Record<number, Role>>({});
  const [title, setTitle] = useState('');
  const [leaveOut, setLeaveOut] = useState(true);
  const [making, setMaking] = useState(false);
  const [error, setError] = useState('');
  const [made, setMade] = useState<Made | null>(null);
  const [ai, setAi] = useState<{ model?: string; weeks?: { n: number; role: Role; why?: string }[]; notCore?: string[] } | null>(null);
  const [aiError, setAiError] = useState('');
  const aiAsk = useRef(0);

  useEffect(() => {
    api(apiPath('seeds')).then(
      (a) => setList(startList(a)),
      (e: unknown) => setListError(shownError(e)),
    );
  }, []);

  const startKind = kind ?? defaultStartKind(start, chosen, list);
  const blank = startKind === 'blank';
  const values0 = shapeValues(shape, blank ? null : chosen);
  const source = blank ? blankSource(values0) : chosen;
  const values = shapeValues(shape, source);
  const fit = source ? fitWeeks(values, source, roles) : null;
  const label = t(values.labelKey, { ...values.label, span: spanText(values.label.span) });

  // Any change of the source or the shape puts the AI's suggestion away and outdates one under way.
  const shapeKey = JSON.stringify([source?.id, shape]);
  useEffect(() => {
    aiAsk.current++;
    setAi(null);
    setAiError('');
  }, [shapeKey]);

  const choose = (s: Source) => {
    if (chosen?.id !== s.id) {
      setRoles({});
      setTitle('');
    }
    setChosen(s);
    setDetails(null);
    api<{ weeks?: WeekDetail[] }>(apiPath('seeds', s.id)).then(
      (a) => setDetails(Array.isArray(a?.weeks) ? a.weeks : null),
      () => setDetails(null),
    );
  };

  if (startKind === 'moodle' && !made) {
    return <MoodleImport onBack={() => (start === 'moodle' ? onCancel() : setKind('blank'))} onOpen={onMade} />;
  }

  const fate = source && fit && details && !blank ? outcomeFate(source, details, fit.kept) : null;
  const lost = fate ? fate.out : [];

  const suggest = async () => {
    if (!source || !fit) return;
    const mine = ++aiAsk.current;
    setAiError('');
    try {
      const a = await api<typeof ai>(apiPath('seeds', source.id, 'roles'), { method: 'POST', body: { shapeLabel: label, fits: fit.fits } });
      if (mine === aiAsk.current) setAi(a ?? {});
    } catch (e) {
      if (mine === aiAsk.current) setAiError(shownError(e));
    }
  };

  const make = async () => {
    if (!source || !fit) return;
    setMaking(true);
    setError('');
    try {
      const body = makeBody({ source, blank, title, shape, values, fit, label, chosen: roles, leaveOut, lost });
      setMade((await api<Made>(apiPath('courses', 'new'), { method: 'POST', body })) ?? {});
    } catch (e) {
      setError(shownError(e));
    } finally {
      setMaking(false);
    }
  };

  const shown = list.filter((s) => s.kind === startKind).filter((s) => !search || s.title.toLowerCase().includes(search.toLowerCase()));
  const ofKind = (k: StartKind) => list.filter((s) => s.kind === k).length;
  const session = shape.kind === 'tavrel' || shape.kind === 'ws';

  return (
    <section className="cprep nc" data-screen="newcourse">
      <Head back={t('pl.courses')} onBack={onCancel} title={t('nc.title')} />
      <ol className="nc-steps" aria-label={t('nc.steps')}>
        {(['start', 'shape', 'make'] as Step[]).map((s) => (
          <li key={s}>
            <button type="button" className="pane-btn" aria-current={s === step ? 'step' : undefined} disabled={!!made || (s !== 'start' && !source) || (s === 'make' && !(fit && canContinue(values, fit)))} onClick={() => setStep(s)}>
              {t(`nc.step.${s}`)}
            </button>
          </li>
        ))}
      </ol>
      {made ? (
        <section className="tch-sec" data-made>
          <h2>{t('nc.madeH', { title: made.title ?? title.trim() })}</h2>
          <p>{blank ? t(session ? 'nc.madeEmptyS' : 'nc.madeEmpty', { n: made.sections ?? fit?.kept.length ?? 0 }) : t('nc.madeLessons', { n: made.lessons ?? 0 })}</p>
          <p>{projectLine(made.project)}</p>
          <button type="button" className="pane-btn primary" disabled={!made.slug} onClick={() => made.slug && onMade(made.slug)}>
            {t('nc.openTeaching')}
          </button>
        </section>
      ) : step === 'start' ? (
        <section className="tch-sec" data-step="start">
          <h2>{t('nc.startFrom')}</h2>
          <ErrorLine text={listError} />
          <div role="radiogroup" className="nc-kinds">
            {START_KINDS.map((k) => (
              <label key={k}>
                <input type="radio" name="nc-kind" value={k} checked={startKind === k} disabled={(k === 'mine' || k === 'nptel' || k === 'seed') && !ofKind(k)} onChange={() => setKind(k)} />
                {t(`nc.from.${k}`, { n: ofKind(k) })}
              </label>
            ))}
          </div>
          {!blank && (
            <>
              {list.filter((s) => s.kind === startKind).length > 8 && <input type="search" aria-label={t('nc.search')} placeholder={t('nc.search')} value={search} onChange={(e) => setSearch(e.target.value)} />}
              <ul className="nc-items">
                {shown.map((s) => (
                  <li key={s.id}>
                    <label>
                      <input type="radio" name="nc-item" data-item={s.id} checked={chosen?.id === s.id} onChange={() => choose(s)} />
                      <span>{s.title}</span> <small>{t('nc.itemLine', itemHours(s)) + ((s.kind === 'mine' || s.kind === 'nptel') && s.status === 'draft' ? ` · ${t('nc.draft')}` : '')}</small>
                    </label>
                  </li>
                ))}
              </ul>
            </>
          )}
          <button type="button" className="pane-btn primary" data-act="to-shape" disabled={!source} onClick={() => setStep('shape')}>
            {t('nc.toShape')}
          </button>
          <Adaptable />
        </section>
      ) : step === 'shape' && source && fit ? (
        <ShapeStep {...{ shape, setShape, values, fit, source, blank, label, roles, setRoles, fate, details, ai, aiError, suggest }} onNext={() => setStep('make')} onDismissAi={() => setAi(null)} />
      ) : source && fit ? (
        <section className="tch-sec" data-step="make">
          <label className="tch-field">
            <span>{t('nc.titleLabel')}</span>
            <input data-field="title" value={title} maxLength={TITLE_MAX} onChange={(e) => setTitle(e.target.value.slice(0, TITLE_MAX))} />
            {title.trim().length > TITLE_FORM_LIMIT ? <Warn>{t('nc.titleLong', { n: title.trim().length })}</Warn> : <small>{t('nc.titleLimit')}</small>}
          </label>
          <ol className="nc-kept">
            {fit.kept.map((n, i) => (
              <li key={n}>{t(session ? 'nc.keptS' : 'nc.keptW', { i: i + 1, title: source.weeks.find((w) => w.n === n)?.title ?? '', n })}</li>
            ))}
          </ol>
          <h3>{t('nc.whatH')}</h3>
          <ul>
            {[1, 2, 3, 4].map((i) => (
              <li key={i}>{t(`nc.what${i}${source.kind === 'mine' || source.kind === 'nptel' ? 'm' : ''}`)}</li>
            ))}
          </ul>
          {source.kind === 'seed' && (
            <>
              <h3>{t('nc.mineH')}</h3>
              <ul>
                {[1, 2, 3, 4].map((i) => (
                  <li key={i}>{t(`nc.mine${i}`)}</li>
                ))}
              </ul>
            </>
          )}
          {lost.length > 0 && (
            <label>
              <input type="checkbox" checked={leaveOut} onChange={(e) => setLeaveOut(e.target.checked)} /> {t('nc.leaveOut', { list: lost.join(', ') })}
            </label>
          )}
          <ErrorLine text={error} />
          <button type="button" className="pane-btn primary" data-act="make" disabled={!canMake(values, fit, title, making)} onClick={() => void make()}>
            {t('nc.make')}
          </button>
        </section>
      ) : null}
    </section>
  );
}

function Choice({ field, value, options, word, onChange }: { field: string; value: number; options: number[]; word: string; onChange: (n: number) => void }) {
  return (
    <select data-field={field} value={value} onChange={(e) => onChange(Number(e.target.value))}>
      {options.map((n) => (
        <option key={n} value={n}>
          {t(word, { n })}
        </option>
      ))}
    </select>
  );
}

const spanText = (span: unknown) => (typeof span === 'number' ? (span === 1 ? t('nc.span1') : t('nc.span', { n: span })) : '');

function ShapeStep(p: {
  shape: Shape;
  setShape: (s: Shape) => void;
  values: ReturnType<typeof shapeValues>;
  fit: ReturnType<typeof fitWeeks>;
  source: Source;
  blank: boolean;
  label: string;
  roles: Record<number, Role>;
  setRoles: (r: Record<number, Role>) => void;
  fate: ReturnType<typeof outcomeFate> | null;
  details: WeekDetail[] | null;
  ai: { model?: string; weeks?: { n: number; role: Role; why?: string }[]; notCore?: string[] } | null;
  aiError: string;
  suggest: () => Promise<void>;
  onNext: () => void;
  onDismissAi: () => void;
}) {
  const { shape, setShape, values, fit, source, blank, label, roles, setRoles, fate, details, ai } = p;
  const m = meter(values, fit);
  const flags = shapeFlags(shape, values, source, fit, blank);
  const num = (k: 'L' | 'T' | 'P') => (
    <label key={k}>
      {k} <input type="number" min={0} max={8} data-field={k} value={shape[k]} onChange={(e) => setShape({ ...shape, [k]: Math.max(0, Math.min(8, Math.round(Number(e.target.value) || 0))) })} />
    </label>
  );
  const mainOf = useMemo(() => new Map<string, string>((source.outcomes ?? []).map((o) => [o.id, o.text])), [source]);
  const step = shape.kind === 'nptel' ? '2.5' : String(values.unit ?? sourceHours(source));
  return (
    <section className="tch-sec" data-step="shape">
      <div role="radiogroup" className="nc-kinds" aria-label={t('nc.howOffered')}>
        {KINDS.map((k) => (
          <label key={k}>
            <input type="radio" name="nc-shape" value={k} checked={shape.kind === k} onChange={() => setShape({ ...shape, kind: k })} />
            {t(`nc.kind.${k}`)}
          </label>
        ))}
      </div>
      {(shape.kind === 'sem' || shape.kind === 'half') && (
        <div className="nc-ltp">
          {(['L', 'T', 'P'] as const).map(num)}
          {shape.kind === 'sem' &&
            SEM_PATTERNS.map(([L, T, P]) => (
              <button key={`${L}${T}${P}`} type="button" className="chip" onClick={() => setShape({ ...shape, L, T, P })}>
                {`${L}-${T}-${P} = ${2 * (L + T) + P}`}
              </button>
            ))}
        </div>
      )}
      {shape.kind === 'tavrel' && <Choice field="credits" value={shape.credits} options={[2, 4, 6]} word="nc.credits" onChange={(n) => setShape({ ...shape, credits: n as Shape['credits'] })} />}
      {shape.kind === 'nptel' && <Choice field="weeks" value={shape.weeks} options={[4, 8, 12]} word="nc.nWeeks" onChange={(n) => setShape({ ...shape, weeks: n as Shape['weeks'] })} />}
      {shape.kind === 'ws' && <Choice field="days" value={shape.days} options={[1, 3]} word="nc.nDays" onChange={(n) => setShape({ ...shape, days: n as Shape['days'] })} />}
      <p data-label>{label}</p>
      <p className="tch-note" data-formula>
        {t(values.formulaKey, { ...values.formula, span: spanText(values.formula.span) })}
      </p>
      <div className="nc-meter" aria-hidden="true">
        {(['core', 'extend', 'deep', 'free'] as const).map((r) => (
          <span key={r} className={`nc-bar nc-${r}`} style={{ width: `${m[r]}%` }} />
        ))}
        <span className="nc-mark" style={{ left: `${m.mark}%` }} />
      </div>
      <p className="tch-note" data-meter>
        {t(shape.kind === 'nptel' ? 'nc.meterNoteN' : 'nc.meterNote', { label, core: fit.byRole.core, extend: fit.byRole.extend, deep: fit.byRole.deep, free: m.freeHours, n: fit.kept.length, of: source.weeks.length })}
      </p>
      {flags.map((f) => (
        <Warn key={f.key} ok={f.ok}>
          <span data-flag={f.key}>{t(f.key, f.values)}</span>
        </Warn>
      ))}
      {blank && <p className="tch-note">{t('nc.blankShape', { n: source.weeks.length })}</p>}
      {fate && fate.out.length > 0 && <Warn>{translateCount('nc.flagOut', fate.out.length, { n: fate.out.length, list: fate.out.join(', ') })}</Warn>}
      {!blank && (
        <button type="button" className="pane-btn" onClick={() => void p.suggest()}>
          {t('nc.suggest')}
        </button>
      )}
      <ErrorLine text={p.aiError} />
      {ai && (
        <div className="cprep-box" data-ai-roles>
          <p className="tch-note">{t('nc.aiModel', { model: ai.model ?? '' })}</p>
          <ul>
            {(ai.weeks ?? []).map((w) => (
              <li key={w.n}>{`W${w.n}: ${t(`nc.role.${w.role}`)} · ${w.why ?? ''}`}</li>
            ))}
          </ul>
          <p>{ai.notCore?.length ? t('nc.aiNotCore', { list: ai.notCore.join(', ') }) : t('nc.aiCoreAll')}</p>
          <button
            type="button"
            className="pane-btn"
            onClick={() => {
              const next: Record<number, Role> = {};
              for (const w of ai.weeks ?? []) if (ROLES.includes(w.role)) next[w.n] = w.role;
              setRoles(next);
              p.onDismissAi();
            }}
          >
            {t('nc.useRoles')}
          </button>
          <button type="button" className="pane-btn" onClick={p.onDismissAi}>
            {t('nc.notNow')}
          </button>
        </div>
      )}
      <ol className="nc-weeks">
        {source.weeks.map((w, i) => {
          const kept = fit.kept.includes(w.n);
          const d = details?.find((x) => x.n === w.n);
          return (
            <li key={w.n} data-week={w.n} data-kept={kept}>
              <span>{`W${w.n}`}</span> <span>{w.title}</span> <small>{t('nc.lessons', { n: w.lessons ?? 0 })}</small>{' '}
              {(d?.outcomes ?? []).map((id) => (
                <small key={id} className="nc-co" title={mainOf.get(id)}>
                  {id}
                  {(d?.main ?? []).includes(id) ? '*' : ''}{' '}
                </small>
              ))}
              <small>{kept ? t('nc.hours', { h: step }) : t('nc.notInShape')}</small>{' '}
              <button type="button" className="chip" data-role={fit.roles[i]} onClick={() => setRoles({ ...roles, [w.n]: nextRole(fit.roles[i]!) })}>
                {t(`nc.role.${fit.roles[i]}`)}
              </button>
            </li>
          );
        })}
      </ol>
      <button type="button" className="pane-btn primary" data-act="to-make" disabled={!canContinue(values, fit)} onClick={p.onNext}>
        {t('nc.toMake')}
      </button>
    </section>
  );
}
