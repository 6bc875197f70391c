// School setup: the term data import (checked here, then a dry run, then for real) and the delegation of
// publishing; the pack's tabs, the studio pool and the audit list are in SetupTabs.
import { useState } from 'react';
import { translate } from '../../../i18n/lang';
import { errorText } from '../../../frame/apiCore';
import { Button, ErrorLine } from '../../../frame/kit3';
import { $, dateRange, gate, obj, num, whoOf, type Delegation, type OfficeMe } from '../model';
import { canBringIn, canCheck, checkWords, chooseFile, dryDone, dryOfFile, dryWords, EMPTY_IMPORT, parsedFile, type ImportState } from './termImport';
import { defaultDates, delegationKey, inForce } from './delegation';
import { roleName } from './Roles';
import { SaidLine, type Said } from './parts';
import { WrennaSwitch, type WaysOutReceipt } from './WaysOut';
import { AuditTab, PackTab, StudioPool, type SetupData } from './SetupTabs';

type SetupTab = 'file' | 'names' | 'calendar' | 'slots' | 'deleg' | 'audit' | 'ai';


const COUNT_ROWS: [string, 'offerings' | 'groups' | 'people' | 'weeks' | 'events'][] = [
  ['om.imp.classes', 'offerings'],
  ['om.imp.groups', 'groups'],
  ['om.imp.people', 'people'],
  ['om.imp.weeks', 'weeks'],
  ['om.imp.events', 'events'],
];

/** The term data import; `done` runs after a file was brought in. */
export function TermDataImport({ me, done }: { me: OfficeMe; done: () => void }) {
  const allowed = gate(whoOf(me), 'import');
  const may = allowed === true;
  const [st, setSt] = useState<ImportState>(EMPTY_IMPORT);
  const [said, setSaid] = useState<Said>(null);
  const dry = dryOfFile(st);

  const choose = async (f: File | null) => {
    setSaid(null);
    setSt(f ? chooseFile(f.name, await f.text(), me.dept.id) : chooseFile(null, '', me.dept.id));
  };
  const runDry = async () => {
    setSt((s) => ({ ...s, busy: 'dry' }));
    const started = performance.now();
    try {
      const run = await $.importDry(parsedFile(st));
      setSt((s) => dryDone(s, run));
      document.documentElement.dataset.importDryMs = String(Math.round(performance.now() - started));
    } catch (e) {
      setSt((s) => ({ ...s, busy: null }));
      setSaid({ ok: false, t: translate('om.imp.notIn'), s: errorText(e) });
    }
  };
  const bringIn = async () => {
    setSt((s) => ({ ...s, busy: 'import' }));
    try {
      const a = obj(await $.importTermData(parsedFile(st))) ?? {};
      const added = num(a.added) ?? num(obj(a.counts)?.offerings) ?? dry?.counts.offerings ?? 0;
      const name = dry?.termName ?? '';
      setSaid({ ok: true, t: translate('om.imp.broughtIn', { name }), s: a.same === true || dry?.same ? translate('om.imp.sameFile') : translate('om.imp.added', { n: added }) });
      setSt(EMPTY_IMPORT);
      done();
    } catch (e) {
      setSt((s) => ({ ...s, busy: null }));
      setSaid({ ok: false, t: translate('om.imp.notIn'), s: errorText(e) });
    }
  };
  const failed = st.check ? checkWords(st.check) : null;
  return (
    <section className="om-import" data-import>
      <h2>{translate('om.imp.title')}</h2>
      <p>{translate('om.imp.lede')}</p>
      {allowed !== true && <p role="note">{translate(allowed.why, { head: me.words.head, ...allowed.vars })}</p>}
      <label className="om-field">
        {translate('om.imp.choose')}
        <input type="file" accept=".json,application/json" disabled={!may} data-term-file onChange={(e) => void choose(e.target.files?.[0] ?? null)} />
      </label>
      <p className="om-note">{translate('om.imp.chooseHint')}</p>
      {failed && (
        <ErrorLine data-check-failed>
          {translate(failed.key, failed.vars)}
        </ErrorLine>
      )}
      {st.check?.ok && !dry && (
        <dl className="om-counts" data-counts>
          <dt>{translate('om.imp.file')}</dt>
          <dd>{st.file?.name}</dd>
          {COUNT_ROWS.map(([k, f]) => (
            <div key={f}>
              <dt>{translate(k)}</dt>
              <dd>{st.check?.ok ? st.check.counts[f] : 0}</dd>
            </div>
          ))}
        </dl>
      )}
      {dry && (
        <section className={`om-dry${dryWords(dry).warn ? ' warn' : ''}`} data-dry>
          <p>
            <strong>{translate(dryWords(dry).key, { name: dry.termName })}</strong>
          </p>
          <dl className="om-counts">
            {(
              [
                ['om.imp.classes', dry.counts.offerings],
                ['om.imp.groups', dry.counts.groups],
                ['om.imp.people', dry.counts.people],
                ['om.imp.events', dry.counts.events],
                ['om.imp.hard', dry.clashes.hard],
                ['om.imp.checks', dry.clashes.checks],
              ] as [string, number][]
            ).map(([k, n]) => (
              <div key={k}>
                <dt>{translate(k)}</dt>
                <dd>{n}</dd>
              </div>
            ))}
          </dl>
        </section>
      )}
      <p className="om-note">{translate('om.imp.again')}</p>
      <Button disabled={!canCheck(st, may)} onClick={() => void runDry()}>
        {st.busy === 'dry' ? translate('om.loading') : translate('om.imp.check')}
      </Button>
      <Button kind="primary" disabled={!canBringIn(st, may)} onClick={() => void bringIn()}>
        {st.busy === 'import' ? translate('om.loading') : translate('om.imp.bring')}
      </Button>
      <SaidLine said={said} />
    </section>
  );
}

function DelegationTab({ me }: { me: OfficeMe }) {
  const allowed = gate(whoOf(me), 'delegate') === true;
  const [current, setCurrent] = useState<Delegation | null>(me.delegation);
  const dates = defaultDates(me.today);
  const [form, setForm] = useState({ to: 'office', ...dates });
  const [said, setSaid] = useState<Said>(null);
  const head = me.words.head;
  const put = async (next: Delegation | null, ok: string, vars: Record<string, string> = {}) => {
    const before = current;
    try {
      await $.delegation(next ? { to_role: next.to, from: next.from, until: next.until } : null);
      setCurrent(next);
      window.dispatchEvent(new Event('kelm-office-me'));
      const undo = async () => {
        await $.delegation(before ? { to_role: before.to, from: before.from, until: before.until } : null).catch(() => undefined);
        setCurrent(before);
        window.dispatchEvent(new Event('kelm-office-me'));
        setSaid({ ok: true, t: translate('om.dg.undone') });
      };
      setSaid({ ok: true, t: translate(ok, vars), undo: () => void undo() });
    } catch (e) {
      setSaid({ ok: false, t: translate('om.notChanged'), s: errorText(e) });
    }
  };
  return (
    <section data-delegation>
      <p>{translate('om.dg.lede', { head })}</p>
      <p data-delegation-now>
        {current
          ? `${translate(delegationKey(current, me), { to: roleName(me, current.to), dates: dateRange(current.from, current.until), head })} ${translate(inForce(current, me.today) ? 'om.dg.active' : 'om.dg.notActive')}`
          : translate('om.dg.nothing')}
      </p>
      <label className="om-field">
        {translate('om.dg.who')}
        <select disabled={!allowed} value={form.to} onChange={(e) => setForm({ ...form, to: e.target.value })}>
          <option value="office">{roleName(me, 'office')}</option>
          <option value="lead">{roleName(me, 'lead')}</option>
        </select>
      </label>
      <label className="om-field">
        {translate('om.dg.from')}
        <input type="date" disabled={!allowed} value={form.from} onChange={(e) => setForm({ ...form, from: e.target.value })} />
      </label>
      <label className="om-field">
        {translate('om.dg.until')}
        <input type="date" disabled={!allowed} min={form.from} value={form.until} onChange={(e) => setForm({ ...form, until: e.target.value })} />
      </label>
      <Button kind="primary" disabled={!allowed} onClick={() => void put({ to: form.to, from: form.from, until: form.until }, 'om.dg.delegated', { dates: dateRange(form.from, form.until) })}>
        {translate('om.dg.delegate')}
      </Button>
      {current && allowed && <Button onClick={() => void put(null, 'om.dg.ended')}>{translate('om.dg.end')}</Button>}
      <SaidLine said={said} />
    </section>
  );
}

export function SetupPlace({ me, reload, say, data, go }: { me: OfficeMe; reload: () => void; say: (r: WaysOutReceipt) => void; data?: SetupData; go?: (place: string) => void }) {
  const seesSetup = gate(whoOf(me), 'setupRead') === true;
  const [tab, setTab] = useState<SetupTab>(seesSetup ? 'names' : 'file');
  const edit = gate(whoOf(me), 'setupEdit');
  const tabs: [SetupTab, string][] = [
    ['file', translate('om.su.tabFile')],
    ['names', translate('os.tab.names')],
    ['calendar', translate('os.tab.calendar')],
    ['slots', translate('os.tab.slots')],
    ['deleg', translate('om.su.tabDeleg')],
    ['audit', translate('os.tab.audit')],
    ...(seesSetup ? [['ai', translate('tt.su.wrenna')] as [SetupTab, string]] : []),
  ];
  const shown = data ?? { cal: null, sheet: null, audit: [] };
  return (
    <section className="om-page" data-place="setup">
      <h1>{translate('om.su.title')}</h1>
      <p>{translate('om.su.sub', { short: me.dept.short })}</p>
      {edit !== true && <p role="note">{translate(edit.why, { head: me.words.head, ...edit.vars })}</p>}
      <p>
        {translate('os.su.rolesAre')} {go && <Button onClick={() => go('roles')}>{translate('os.su.toRoles')}</Button>}
      </p>
      <StudioPool me={me} reload={reload} />
      <div role="tablist" className="om-tabs">
        {tabs.map(([k, label]) => (
          <button key={k} type="button" role="tab" aria-selected={tab === k} onClick={() => setTab(k)}>
            {label}
          </button>
        ))}
      </div>
      {tab === 'file' ? (
        <TermDataImport
          me={me}
          done={() => {
            window.dispatchEvent(new Event('kelm-office-me'));
            reload();
          }}
        />
      ) : tab === 'names' || tab === 'calendar' || tab === 'slots' ? (
        <PackTab key={tab} me={me} tab={tab} data={shown} reload={reload} />
      ) : tab === 'deleg' ? (
        <DelegationTab me={me} />
      ) : tab === 'audit' ? (
        <AuditTab me={me} items={shown.audit} />
      ) : (
        <WrennaSwitch say={say} />
      )}
    </section>
  );
}
