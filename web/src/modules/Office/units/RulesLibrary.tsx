// Rules › Library: links to the official documents that apply in the unit, when each was last checked against its
// source, and the entry form for the unit's curators.
import { useCallback, useEffect, useState } from 'react';
import { translate } from '../../../i18n/lang';
import { openUrl } from '../../../frame/core/window';
import { Button, Buttons, confirmDialog, Dialog, EmptyLine, Loading, Said, SearchField, Tabs } from '../../../frame/kit3';
import { get, post, query, refusalText, unitPath, type Member } from './api';
import { curatorChoices, emptyRuleForm, MAX_RULE_DATES, needsLook, ruleBody, ruleForm, ruleFormProblem, RULE_AUDIENCES, RULE_LICENCES, rulesQuery, type Rule, type RuleForm, type RulesAnswer } from './rulesLibrary';
import { CloseButton, MemberSelect, TextField } from './dayParts';
import './officeDay.css';

const hostOf = (url: string) => {
  try {
    return new URL(url).host;
  } catch {
    return url;
  }
};

export function RulesLibrary({ unit }: { unit: string }) {
  const [answer, setAnswer] = useState<RulesAnswer | null>(null);
  const [typed, setTyped] = useState('');
  const [filter, setFilter] = useState<'all' | 'look'>('all');
  const [open, setOpen] = useState<Rule | null>(null);
  const [editing, setEditing] = useState<Rule | 'new' | null>(null);
  const [error, setError] = useState('');

  const load = useCallback(
    (q: string | null = null) => {
      get<RulesAnswer>(unitPath(unit, `/rules${query({ q: q ?? undefined })}`)).then(
        (a) => {
          setAnswer({ rules: a?.rules ?? [], mayCurate: !!a?.mayCurate, head: !!a?.head, curators: a?.curators ?? [] });
          setError('');
        },
        (e) => setError(refusalText(e)),
      );
    },
    [unit],
  );
  useEffect(() => load(), [load]);

  if (!answer) return error ? <Said ok={false}>{error}</Said> : <Loading />;
  const look = answer.rules.filter(needsLook);
  const shown = filter === 'all' ? answer.rules : look;
  const take = (a: RulesAnswer) => setAnswer({ ...answer, ...a, rules: a.rules ?? answer.rules });

  return (
    <section className="od-rules" data-screen="rules">
      <h1>{translate('ofc.rl.title')}</h1>
      <SearchField label={translate('ofc.r.search')} value={typed} onChange={setTyped} onSubmit={() => load(rulesQuery(typed))} />
      <Tabs
        label={translate('ofc.rl.title')}
        value={filter}
        onChange={setFilter}
        tabs={[
          { id: 'all', label: translate('ofc.r.all') },
          { id: 'look', label: translate('ofc.r.look', { n: look.length }) },
        ]}
      />
      {answer.mayCurate && (
        <Buttons>
          <Button kind="primary" onClick={() => setEditing('new')}>
            {translate('ofc.r.add')}
          </Button>
          <Button
            onClick={() =>
              void post<RulesAnswer>(unitPath(unit, '/rules/recheck')).then(take, (e) => setError(refusalText(e)))
            }
          >
            {translate('ofc.r.recheck')}
          </Button>
        </Buttons>
      )}
      {error && <Said ok={false}>{error}</Said>}
      {shown.length === 0 && <EmptyLine>{translate('ofc.r.none')}</EmptyLine>}
      <ul className="ou-list">
        {shown.map((r) => (
          <li key={r.id} data-rule={r.id}>
            <button type="button" className="ou-row od-rule" onClick={() => setOpen(r)}>
              <span>
                <strong>{r.title}</strong>
                <br />
                {[r.issuer, r.version ? `${r.version}${r.versionDate ? ` · ${r.versionDate}` : ''}` : translate('ofc.r.noVersion'), r.checked ? translate('ofc.r.checkedOn', { day: r.checked }) : translate('ofc.r.neverChecked'), r.scope === 'unit' ? r.unit?.short : '']
                  .filter(Boolean)
                  .join(' · ')}
              </span>
              <span>
                {r.sample && <span className="ou-chip">{translate('ofc.r.sample')}</span>}
                {r.source?.state === 'changed' && <span className="ou-chip">{translate('ofc.r.changed')}</span>}
                {r.age === 'stale' && <span className="ou-chip">{translate('ofc.r.stale')}</span>}
                {(r.age === 'old' || r.age === 'never') && <span className="ou-chip">{translate('ofc.r.old')}</span>}
              </span>
            </button>
          </li>
        ))}
      </ul>
      {answer.head && <Curators unit={unit} curators={answer.curators} onChanged={take} />}
      {open && (
        <RuleDialog
          unit={unit}
          rule={open}
          curate={!!open.mayCurate || answer.mayCurate}
          onClose={() => setOpen(null)}
          onEdit={() => {
            setEditing(open);
            setOpen(null);
          }}
          onChanged={(a) => {
            take(a);
            setOpen(a.rules?.find((r) => r.id === open.id) ?? null);
          }}
        />
      )}
      {editing && (
        <RuleFormDialog
          unit={unit}
          rule={editing === 'new' ? null : editing}
          onClose={() => setEditing(null)}
          onSaved={(a) => {
            take(a);
            setEditing(null);
          }}
        />
      )}
    </section>
  );
}

function RuleDialog({ unit, rule: r, curate, onClose, onEdit, onChanged }: { unit: string; rule: Rule; curate: boolean; onClose: () => void; onEdit: () => void; onChanged: (a: RulesAnswer) => void }) {
  const [error, setError] = useState('');
  const act = (rest: string) => post<RulesAnswer>(unitPath(unit, `/rules/${encodeURIComponent(r.id)}/${rest}`)).then(onChanged, (e) => setError(refusalText(e)));
  const source = r.source?.state ?? 'none';
  return (
    <Dialog title={r.title} className="od-rule-dialog">
      <dl className="od-facts">
        <dt>{translate('ofc.r.issuer')}</dt>
        <dd>{r.issuer || '—'}</dd>
        <dt>{translate('ofc.r.address')}</dt>
        <dd>{hostOf(r.url)}</dd>
        <dt>{translate('ofc.r.version')}</dt>
        <dd>{r.version ? `${r.version}${r.versionDate ? ` · ${r.versionDate}` : ''}` : translate('ofc.r.noVersion')}</dd>
        <dt>{translate('ofc.r.for')}</dt>
        <dd>{translate(`ofc.r.aud.${r.audience ?? 'everyone'}`)}</dd>
        <dt>{translate('ofc.r.where')}</dt>
        <dd>{r.scope === 'unit' ? (r.unit?.short ?? translate('ofc.r.thisUnit')) : translate('ofc.rl.institution')}</dd>
        <dt>{translate('ofc.r.checked')}</dt>
        <dd>{r.checked ? translate('ofc.r.checkedBy', { day: r.checked, who: r.checkedBy ?? '' }) : translate('ofc.r.neverChecked')}</dd>
        <dt>{translate('ofc.r.source')}</dt>
        <dd>{translate(`ofc.r.src.${source}`, { day: r.source?.changed ?? '', looked: r.source?.looked ?? '' })}</dd>
        <dt>{translate('ofc.r.licence')}</dt>
        <dd>{translate(`ofc.r.lic.${r.licence ?? 'public'}`)}</dd>
      </dl>
      {r.note && <p>{r.note}</p>}
      {!!r.dates?.length && (
        <ul className="ou-list">
          {r.dates.map((d, i) => (
            <li key={i}>
              {d.date} · {d.what}
            </li>
          ))}
        </ul>
      )}
      {error && <Said ok={false}>{error}</Said>}
      <Buttons>
        <Button onClick={() => void openUrl(r.url)}>{translate('ofc.r.open')}</Button>
        {curate && (
          <>
            <Button kind="primary" onClick={() => void act('checked')}>
              {translate('ofc.r.checkedToday')}
            </Button>
            <Button onClick={onEdit}>{translate('ofc.r.edit')}</Button>
            <Button
              onClick={() =>
                void confirmDialog(translate('ofc.r.removeAsk', { title: r.title }), translate('ofc.r.remove')).then((yes) => {
                  if (yes) void act('remove').then(onClose);
                })
              }
            >
              {translate('ofc.r.remove')}
            </Button>
          </>
        )}
        <CloseButton onClose={onClose} />
      </Buttons>
    </Dialog>
  );
}

function RuleFormDialog({ unit, rule, onClose, onSaved }: { unit: string; rule: Rule | null; onClose: () => void; onSaved: (a: RulesAnswer) => void }) {
  const [f, setF] = useState<RuleForm>(rule ? ruleForm(rule) : emptyRuleForm());
  const [error, setError] = useState('');
  const field = (name: Exclude<keyof RuleForm, 'dates'>, max: number, type = 'text') => (
    <TextField label={translate(`ofc.r.f.${name}`)} name={name} type={type} value={f[name]} max={max} onChange={(v) => setF({ ...f, [name]: v })} />
  );
  const choice = (name: 'audience' | 'licence' | 'scope', values: readonly string[], prefix: string) => (
    <label className="ou-field">
      {translate(`ofc.r.f.${name}`)}
      <select name={name} value={f[name]} onChange={(e) => setF({ ...f, [name]: e.target.value })}>
        {values.map((v) => (
          <option key={v} value={v}>
            {translate(`${prefix}${v}`)}
          </option>
        ))}
      </select>
    </label>
  );
  const save = async () => {
    const problem = ruleFormProblem(f);
    if (problem) return setError(translate(problem));
    try {
      onSaved(await post<RulesAnswer>(unitPath(unit, rule ? `/rules/${encodeURIComponent(rule.id)}` : '/rules'), ruleBody(f)));
    } catch (e) {
      setError(refusalText(e));
    }
  };
  return (
    <Dialog title={translate(rule ? 'ofc.r.edit' : 'ofc.r.add')} className="od-rule-form">
      {field('title', 200)}
      {field('issuer', 160)}
      {field('url', 500)}
      {field('version', 60)}
      {field('versionDate', 10, 'date')}
      {choice('audience', RULE_AUDIENCES, 'ofc.r.aud.')}
      {choice('scope', ['institution', 'unit'], 'ofc.r.scope.')}
      {choice('licence', RULE_LICENCES, 'ofc.r.lic.')}
      <label className="ou-field od-wide">
        {translate('ofc.r.f.note')}
        <textarea name="note" value={f.note} maxLength={400} onChange={(e) => setF({ ...f, note: e.target.value })} />
      </label>
      {f.dates.map((d, i) => (
        <div key={i} className="od-daterow">
          <input type="date" value={d.date} onChange={(e) => setF({ ...f, dates: f.dates.map((x, j) => (j === i ? { ...x, date: e.target.value } : x)) })} />
          <input value={d.what} maxLength={160} aria-label={translate('ofc.r.f.what')} onChange={(e) => setF({ ...f, dates: f.dates.map((x, j) => (j === i ? { ...x, what: e.target.value } : x)) })} />
        </div>
      ))}
      {f.dates.length < MAX_RULE_DATES && <Button onClick={() => setF({ ...f, dates: [...f.dates, { date: '', what: '' }] })}>{translate('ofc.r.f.addDate')}</Button>}
      {error && <Said ok={false}>{error}</Said>}
      <Buttons>
        <Button kind="primary" onClick={() => void save()}>
          {translate('ofc.r.save')}
        </Button>
        <CloseButton onClose={onClose} />
      </Buttons>
    </Dialog>
  );
}

function Curators({ unit, curators, onChanged }: { unit: string; curators: RulesAnswer['curators']; onChanged: (a: RulesAnswer) => void }) {
  const [members, setMembers] = useState<Member[]>([]);
  const [chosen, setChosen] = useState('');
  const [error, setError] = useState('');
  useEffect(() => {
    get<{ members: Member[] }>(unitPath(unit, '/members')).then((m) => setMembers(m.members ?? []), () => setMembers([]));
  }, [unit]);
  const set = (member: string, on: boolean) =>
    post<RulesAnswer>(unitPath(unit, '/curators'), { member, on }).then(
      (a) => {
        onChanged(a);
        setChosen('');
        setError('');
      },
      (e) => setError(refusalText(e)),
    );
  const choices = curatorChoices(members, curators);
  return (
    <div className="od-block" data-block="curators">
      <h2>{translate('ofc.r.curators')}</h2>
      {curators.length === 0 && <EmptyLine>{translate('ofc.r.noCurators')}</EmptyLine>}
      <ul className="ou-list">
        {curators.map((c) => (
          <li key={c.member} data-curator={c.member} className="ou-row">
            <span>{c.name}</span>
            <Button onClick={() => void set(c.member, false)}>{translate('ofc.r.curatorOff')}</Button>
          </li>
        ))}
      </ul>
      {choices.length > 0 && (
        <>
          <MemberSelect name="curator" label={translate('ofc.r.curators')} members={choices} value={chosen} onChange={setChosen} />
          <Button disabled={!chosen} onClick={() => void set(chosen, true)}>
            {translate('ofc.r.makeCurator')}
          </Button>
        </>
      )}
      {error && <Said ok={false}>{error}</Said>}
    </div>
  );
}
