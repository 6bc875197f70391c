// The Office's projects place: the unit's projects, adding one, a project's page and its tables.
import { useCallback, useEffect, useState } from 'react';
import { blobBase64 } from '../../../frame/base64';
import { currentLocale, translate, translateCount } from '../../../i18n/lang';
import { push } from '../../../frame/undo';
import { openUrl } from '../../../frame/core/window';
import { Button, Buttons, Dialog, EmptyLine, Loading, Said } from '../../../frame/kit3';
import { ensureUnitsMe, get, post, refusalText } from './api';
import { daysBetween, officeUnits, refusalKey, unitName, type UnitsMe } from './units';
import {
  alertChip,
  amountText,
  copiNameOk,
  documentProblem,
  moneyLeft,
  usedShare,
  projectBody,
  projectFormProblem,
  readTables,
  type Alert,
  type Budget,
  type ProjectForm,
  type ProjectTables,
} from './today';
import { CloseButton, TextField } from './dayParts';

export const localDay = () => {
  const d = new Date();
  return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`;
};

export interface ProjectRow {
  repo: string;
  title: string;
  sponsor?: string;
  role: 'pi' | 'copi';
  nextReport?: { due?: string } | null;
  reportsUnknown?: boolean;
  budget?: { sanctioned: number; spent: number; committed: number };
  currency?: string;
  alerts?: Alert[];
}

// --- Projects ---

const emptyProject = (): ProjectForm => ({ title: '', sponsor: '', kind: 'sponsored', number: '', start: '', end: '' });

export function Projects() {
  const [list, setList] = useState<ProjectRow[] | null>(null);
  const [adding, setAdding] = useState(false);
  const [openRepo, setOpenRepo] = useState<string | null>(null);
  const [error, setError] = useState('');
  const locale = currentLocale();
  const load = useCallback(() => {
    get<{ projects?: ProjectRow[] }>('/v1/office/projects').then(
      (a) => setList(a.projects ?? []),
      (e) => {
        setList([]);
        setError(refusalText(e));
      },
    );
  }, []);
  useEffect(load, [load]);
  if (!list) return <Loading />;
  if (openRepo)
    return (
      <ProjectPage
        repo={openRepo}
        onBack={() => {
          setOpenRepo(null);
          load();
        }}
      />
    );
  return (
    <section className="od-projects" data-screen="projects">
      <h1>{translate('ofc.pj.title')}</h1>
      <Buttons>
        <Button kind="primary" onClick={() => setAdding(true)}>
          {translate('ofc.pj.add')}
        </Button>
      </Buttons>
      {error && <Said ok={false}>{error}</Said>}
      {list.length === 0 && !error && <EmptyLine>{translate('ofc.pj.none')}</EmptyLine>}
      <ul className="ou-list">
        {list.map((p) => {
          const chip = alertChip(p.alerts ?? []);
          return (
            <li key={p.repo} data-project={p.repo}>
              <button type="button" className="ou-row" onClick={() => setOpenRepo(p.repo)}>
              <span>
                <strong>{p.title}</strong>
                <br />
                {[p.sponsor, translate(`ofc.pj.role.${p.role}`), p.nextReport?.due ? translate('ofc.pj.nextReport', { day: p.nextReport.due }) : translate('ofc.pj.reportsUnknown'), p.budget ? translate('ofc.pj.left', { amount: amountText(p.currency ?? 'INR', moneyLeft(p.budget), locale) }) : '']
                  .filter(Boolean)
                  .join(' · ')}
              </span>
              {chip && <span className="ou-chip">{translateCount(chip.key, chip.n, { n: chip.n })}</span>}
              </button>
            </li>
          );
        })}
      </ul>
      {adding && (
        <ProjectDialog
          onClose={() => setAdding(false)}
          onAdded={(repo) => {
            setAdding(false);
            if (repo) setOpenRepo(repo);
            else load();
          }}
        />
      )}
    </section>
  );
}

function ProjectDialog({ onClose, onAdded }: { onClose: () => void; onAdded: (repo: string | null) => void }) {
  const [f, setF] = useState<ProjectForm>(emptyProject());
  const [error, setError] = useState('');
  const field = (name: keyof ProjectForm, max: number, type = 'text') => (
    <TextField label={translate(`ofc.pj.f.${name}`)} name={name} type={type} value={f[name]} max={max} onChange={(v) => setF({ ...f, [name]: v })} />
  );
  const save = async () => {
    const problem = projectFormProblem(f);
    if (problem) return setError(translate(problem));
    try {
      const a = await post<{ repo?: string }>('/v1/office/projects', { project: projectBody(f) });
      onAdded(typeof a?.repo === 'string' ? a.repo : null);
    } catch (e) {
      setError(refusalText(e));
    }
  };
  return (
    <Dialog title={translate('ofc.pj.add')} className="od-project-form">
      {field('title', 200)}
      {field('sponsor', 200)}
      <label className="ou-field">
        {translate('ofc.pj.f.kind')}
        <select name="kind" value={f.kind} onChange={(e) => setF({ ...f, kind: e.target.value })}>
          {['sponsored', 'consultancy', 'industry', 'ministry', 'other'].map((k) => (
            <option key={k} value={k}>
              {translate(`ofc.pj.kind.${k}`)}
            </option>
          ))}
        </select>
      </label>
      {field('number', 80)}
      {field('start', 10, 'date')}
      {field('end', 10, 'date')}
      {error && <Said ok={false}>{error}</Said>}
      <Buttons>
        <Button kind="primary" onClick={() => void save()}>
          {translate('ofc.pj.save')}
        </Button>
        <CloseButton onClose={onClose} />
      </Buttons>
    </Dialog>
  );
}

interface ProjectDetail {
  name?: string;
  sha?: string;
  url?: string;
  mayManage?: boolean;
  mayEdit?: boolean;
  docs?: { name: string; size: number; url: string }[];
  listed?: string[];
  project: {
    title: string;
    sponsor?: string;
    kind?: string;
    number?: string;
    start?: string | null;
    end?: string | null;
    pi?: { name: string };
    copis?: { user: string; name?: string }[];
    budget?: ({ head: string } & Budget)[];
    reports?: { id: string; title: string; due: string; done?: boolean }[];
    people?: { id: string; name: string; role?: string; ends?: string | null }[];
    currency?: string;
  } | null;
}

const projectPath = (repo: string, rest = '') => `/v1/office/projects/${repo.split('/').map(encodeURIComponent).join('/')}${rest}`;

function ProjectPage({ repo, onBack }: { repo: string; onBack: () => void }) {
  const [d, setD] = useState<ProjectDetail | null>(null);
  const [me, setMe] = useState<UnitsMe | null>(null);
  const [copi, setCopi] = useState('');
  const [tables, setTables] = useState<ProjectTables | null>(null);
  const [said, setSaid] = useState<{ ok: boolean; text: string } | null>(null);
  const locale = currentLocale();
  const today = localDay();
  const load = useCallback(() => {
    get<ProjectDetail>(projectPath(repo)).then(setD, (e) => setSaid({ ok: false, text: refusalText(e) }));
  }, [repo]);
  useEffect(load, [load]);
  useEffect(() => void ensureUnitsMe().then(setMe), []);
  const act = async (rest: string, body: unknown) => {
    try {
      await post(projectPath(repo, rest), body);
      setSaid(null);
      load();
      return true;
    } catch (e) {
      setSaid({ ok: false, text: refusalText(e) });
      return false;
    }
  };
  const addCopi = async (name: string) => {
    if (!copiNameOk(name)) return setSaid({ ok: false, text: translate('ofc.pj.copiBad') });
    if (await act('/copis', { add: name })) setCopi('');
  };
  const upload = (file: File) => {
    const problem = documentProblem(file.name, file.size);
    if (problem) return setSaid({ ok: false, text: translate(refusalKey(problem) ?? problem) });
    void blobBase64(file).then((b64) => act('/documents', { name: file.name, b64 }));
  };

  const saveTables = async () => {
    if (!tables || !d?.project) return;
    const read = readTables(tables);
    if ('problem' in read) return setSaid({ ok: false, text: translate(read.problem) });
    try {
      await post(projectPath(repo), { project: { ...d.project, ...read }, sha: d.sha });
      setTables(null);
      setSaid(null);
      load();
    } catch (e) {
      setSaid({ ok: false, text: refusalText(e) });
    }
  };

  if (!d) return said ? <Said ok={false}>{said.text}</Said> : <Loading />;
  const p = d.project;
  const currency = p?.currency ?? 'INR';
  return (
    <section className="od-project" data-screen="project">
      <Buttons>
        <Button kind="quiet" onClick={onBack}>
          {translate('ofc.pj.back')}
        </Button>
        {d.url && <Button onClick={() => void openUrl(d.url as string)}>{translate('ofc.pj.repoPage')}</Button>}
      </Buttons>
      <h1>{p?.title ?? d.name ?? repo}</h1>
      {!p ? (
        <Said ok={false}>{translate('ofc.pj.unreadable')}</Said>
      ) : (
        <>
          <p>{[p.sponsor, p.kind ? translate(`ofc.pj.kind.${p.kind}`) : '', p.number, [p.start, p.end].filter(Boolean).join(' – '), p.pi ? translate('ofc.pj.piIs', { name: p.pi.name }) : ''].filter(Boolean).join(' · ')}</p>
          {d.mayEdit && !tables && (
            <Buttons>
              <Button
                onClick={() =>
                  setTables({
                    budget: (p.budget ?? []).map((b) => ({ head: b.head, sanctioned: String(b.sanctioned), spent: String(b.spent), committed: String(b.committed) })),
                    reports: (p.reports ?? []).map((r) => ({ id: r.id, title: r.title, due: r.due ?? '', done: !!r.done })),
                    people: (p.people ?? []).map((x) => ({ id: x.id, name: x.name, role: x.role ?? '', ends: x.ends ?? '' })),
                  })
                }
              >
                {translate('ofc.pj.editTables')}
              </Button>
            </Buttons>
          )}
          {tables && <TablesEditor tables={tables} onChange={setTables} onSave={() => void saveTables()} onCancel={() => setTables(null)} />}
          <h2>{translate('ofc.pj.money')}</h2>
          <ul className="ou-list">
            {(p.budget ?? []).map((b) => (
              <li key={b.head} className="ou-row">
                <span>
                  {b.head} · {translate('ofc.pj.left', { amount: amountText(currency, moneyLeft(b), locale) })}
                </span>
                <meter min={0} max={1} value={usedShare(b)} />
              </li>
            ))}
          </ul>
          <h2>{translate('ofc.pj.reports')}</h2>
          <ul className="ou-list">
            {(p.reports ?? []).map((r) => {
              const days = daysBetween(today, r.due) - daysBetween(r.due, today);
              return (
                <li key={r.id}>
                  {r.title} · {r.due}
                  {!r.done && days < 0 && <span className="ou-chip">{translateCount('ofc.pj.lateBy', -days, { n: -days })}</span>}
                  {!r.done && days >= 0 && days <= 14 && <span className="ou-chip">{translateCount('ofc.pj.reportIn', days, { n: days })}</span>}
                </li>
              );
            })}
          </ul>
          <h2>{translate('ofc.pj.people')}</h2>
          <ul className="ou-list">
            {(p.people ?? []).map((x) => {
              const days = x.ends ? daysBetween(today, x.ends) : null;
              return (
                <li key={x.id}>
                  {x.name} {x.role ? `· ${x.role}` : ''}
                  {days !== null && x.ends && x.ends >= today && days <= 60 && <span className="ou-chip">{translateCount('ofc.pj.contractIn', days, { n: days })}</span>}
                </li>
              );
            })}
          </ul>
          <h2>{translate('ofc.pj.copis')}</h2>
          <ul className="ou-list">
            {(p.copis ?? []).map((c) => (
              <li key={c.user} data-copi={c.user} className="ou-row">
                <span>{c.name ?? c.user}</span>
                {d.mayManage && (
                  <Button
                    onClick={() =>
                      void act('/copis', { remove: c.user }).then((ok) => {
                        if (ok) push(translate('ofc.pj.copiRemoved', { name: c.name ?? c.user }), () => act('/copis', { add: c.user }));
                      })
                    }
                  >
                    {translate('ofc.r.remove')}
                  </Button>
                )}
              </li>
            ))}
          </ul>
          {d.mayManage && (p.copis ?? []).length < 10 && (
            <div className="od-daterow">
              <TextField label={translate('ofc.pj.copiName')} name="copi" value={copi} max={40} onChange={setCopi} />
              <Button onClick={() => void addCopi(copi.trim())}>{translate('ofc.pj.addCopi')}</Button>
            </div>
          )}
          {d.mayManage && officeUnits(me).length > 0 && (
            <>
              <h2>{translate('ofc.pj.listing')}</h2>
              {officeUnits(me).map((u) => (
                <label key={u.slug} className="ou-field">
                  <span>
                    <input type="checkbox" checked={(d.listed ?? []).includes(u.slug)} onChange={(e) => void act('/list', { unit: u.slug, on: e.target.checked })} /> {translate('ofc.pj.listedWith', { unit: unitName(u) })}
                  </span>
                </label>
              ))}
            </>
          )}
          <p className="od-note">{translate(d.mayManage ? 'ofc.pj.footPi' : 'ofc.pj.footCopi')}</p>
        </>
      )}
      <h2>{translate('ofc.pj.docs')}</h2>
      <ul className="ou-list">
        {(d.docs ?? []).map((doc) => (
          <li key={doc.name}>
            <button type="button" className="od-linkbtn" onClick={() => void openUrl(doc.url)}>
              {doc.name}
            </button>
          </li>
        ))}
      </ul>
      {d.mayEdit && p && (
        <label className="ou-field">
          {translate('ofc.pj.upload')}
          <input
            type="file"
            name="document"
            onChange={(e) => {
              const file = e.target.files?.[0];
              if (file) upload(file);
              e.target.value = '';
            }}
          />
        </label>
      )}
      {said && <Said ok={said.ok}>{said.text}</Said>}
    </section>
  );
}

function TablesEditor({ tables: t, onChange, onSave, onCancel }: { tables: ProjectTables; onChange: (t: ProjectTables) => void; onSave: () => void; onCancel: () => void }) {
  const cell = <K extends keyof ProjectTables>(table: K, i: number, field: string, max: number, type = 'text') => {
    const row = t[table][i] as unknown as Record<string, string>;
    return (
      <input
        aria-label={translate(`ofc.pj.col.${field}`)}
        type={type}
        value={row[field] ?? ''}
        maxLength={max}
        onChange={(e) => onChange({ ...t, [table]: t[table].map((r, j) => (j === i ? { ...r, [field]: e.target.value } : r)) })}
      />
    );
  };
  const newId = () => `new-${Date.now().toString(36)}`;
  return (
    <div className="od-tables">
      <h3>{translate('ofc.pj.money')}</h3>
      {t.budget.map((_, i) => (
        <div key={i} className="od-daterow" data-budget-row={i}>
          {cell('budget', i, 'head', 80)}
          {cell('budget', i, 'sanctioned', 20)}
          {cell('budget', i, 'spent', 20)}
          {cell('budget', i, 'committed', 20)}
        </div>
      ))}
      <Button onClick={() => onChange({ ...t, budget: [...t.budget, { head: '', sanctioned: '', spent: '', committed: '' }] })}>{translate('ofc.pj.addRow')}</Button>
      <h3>{translate('ofc.pj.reports')}</h3>
      {t.reports.map((_, i) => (
        <div key={i} className="od-daterow">
          {cell('reports', i, 'title', 160)}
          {cell('reports', i, 'due', 10, 'date')}
        </div>
      ))}
      <Button onClick={() => onChange({ ...t, reports: [...t.reports, { id: newId(), title: '', due: '', done: false }] })}>{translate('ofc.pj.addRow')}</Button>
      <h3>{translate('ofc.pj.people')}</h3>
      {t.people.map((_, i) => (
        <div key={i} className="od-daterow">
          {cell('people', i, 'name', 120)}
          {cell('people', i, 'role', 60)}
          {cell('people', i, 'ends', 10, 'date')}
        </div>
      ))}
      <Button onClick={() => onChange({ ...t, people: [...t.people, { id: newId(), name: '', role: '', ends: '' }] })}>{translate('ofc.pj.addRow')}</Button>
      <Buttons>
        <Button kind="primary" onClick={onSave}>
          {translate('ofc.r.save')}
        </Button>
        <Button kind="quiet" onClick={onCancel}>
          {translate('ag.w.cancel')}
        </Button>
      </Buttons>
    </div>
  );
}
