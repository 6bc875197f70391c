// Setup › Name and words: the unit's name, short name, kind and the head's title, with a preview of how the unit reads
// where people meet it. Only the head changes them; a change can be undone from its notice.
import { useCallback, useEffect, useState } from 'react';
import { currentLanguage, translate } from '../../../i18n/lang';
import { Button, Buttons, Loading, Said } from '../../../frame/kit3';
import { push } from '../../../frame/undo';
import { get, loadUnitsMe, post, refusalText, unitPath } from './api';
import { useUnitsMe } from './officeAccess';
import { checkNames, namesBody, namesOf, UNIT_KINDS, type UnitNames } from './names';
import { headTitle, HEAD_TITLES, unitName, type Unit } from './units';

interface FullUnit extends Unit {
  domains?: { domain: string; subdomains?: boolean; checked?: string }[];
  signIn?: string;
  formerName?: string;
}

export function Names({ unit }: { unit: string }) {
  const { me } = useUnitsMe();
  const isHead = !!me?.memberships.some((m) => m.unit.slug === unit && m.role === 'head' && m.state === 'active');
  const [record, setRecord] = useState<FullUnit | null>(null);
  const [f, setF] = useState<UnitNames | null>(null);
  const [said, setSaid] = useState<{ ok: boolean; text: string } | null>(null);
  const [busy, setBusy] = useState(false);

  const take = useCallback((u: FullUnit) => {
    setRecord(u);
    setF(namesOf(u));
  }, []);
  useEffect(() => {
    get<FullUnit>(unitPath(unit)).then(take, (e) => setSaid({ ok: false, text: refusalText(e) }));
  }, [unit, take]);

  if (!record || !f) return said ? <Said ok={false}>{said.text}</Said> : <Loading />;

  const rename = async (to: UnitNames, before: UnitNames | null) => {
    const answer = await post<FullUnit>(unitPath(unit, '/rename'), namesBody(to, record.words));
    take({ ...record, ...answer });
    void loadUnitsMe();
    if (before) push(translate('ofc.n.renamed', { name: to.name }), () => rename(before, null));
  };
  const save = async () => {
    const problem = checkNames(f);
    if (problem) return setSaid({ ok: false, text: translate(problem) });
    setBusy(true);
    setSaid(null);
    try {
      await rename(f, namesOf(record));
      setSaid({ ok: true, text: translate('ofc.n.saved') });
    } catch (e) {
      setSaid({ ok: false, text: refusalText(e) });
    }
    setBusy(false);
  };

  const titles = HEAD_TITLES.includes(f.head as (typeof HEAD_TITLES)[number]) || !f.head ? [...HEAD_TITLES] : [...HEAD_TITLES, f.head];
  const lang = currentLanguage();
  const shown = { name: f.name.trim() || record.name, short: f.short.trim() || unitName(record) };
  const head = headTitle(f.head || 'Head', lang);
  return (
    <section className="ou-names" data-screen="names">
      <h1>{translate('ofc.n.title')}</h1>
      {!isHead && <p className="ou-note">{translate('ofc.n.headOnly')}</p>}
      <fieldset className="ou-form" disabled={!isHead || busy}>
        <label className="ou-field">
          {translate('ofc.n.name')}
          <input name="name" value={f.name} maxLength={160} onChange={(e) => setF({ ...f, name: e.target.value })} />
        </label>
        <label className="ou-field">
          {translate('ofc.n.short')}
          <input name="short" value={f.short} maxLength={8} onChange={(e) => setF({ ...f, short: e.target.value })} />
        </label>
        <label className="ou-field">
          {translate('ofc.n.kind')}
          <select name="kind" value={f.kind} onChange={(e) => setF({ ...f, kind: e.target.value as UnitNames['kind'] })}>
            {UNIT_KINDS.map((k) => (
              <option key={k} value={k}>
                {translate(`ofc.n.k.${k}`)}
              </option>
            ))}
          </select>
        </label>
        <label className="ou-field">
          {translate('ofc.n.head')}
          <select name="head" value={f.head} onChange={(e) => setF({ ...f, head: e.target.value })}>
            {titles.map((t) => (
              <option key={t} value={t}>
                {headTitle(t, lang)}
              </option>
            ))}
          </select>
        </label>
      </fieldset>
      <h2>{translate('ofc.n.preview')}</h2>
      <dl className="ou-facts" data-preview="">
        <dt>{translate('ofc.n.pv.side')}</dt>
        <dd>{shown.short}</dd>
        <dt>{translate('ofc.n.pv.request')}</dt>
        <dd>{translate('ofc.n.pv.requestLine', { name: shown.name })}</dd>
        <dt>{translate('ofc.n.pv.group')}</dt>
        <dd>{translate('onav.group', { short: shown.short })}</dd>
        <dt>{translate('ofc.n.pv.invite')}</dt>
        <dd>{translate('ofc.n.pv.inviteLine', { head, name: shown.name })}</dd>
      </dl>
      <h2>{translate('ofc.n.facts')}</h2>
      <dl className="ou-facts">
        <dt>{translate('ofc.n.institution')}</dt>
        <dd>{record.institution?.name ?? '—'}</dd>
        <dt>{translate('ofc.n.domains')}</dt>
        <dd>
          {(record.domains ?? []).map((d) => (d.checked ? translate('ofc.n.domainChecked', { domain: d.domain, day: d.checked.slice(0, 10) }) : d.domain)).join(' · ') || '—'}
        </dd>
        {record.signIn && (
          <>
            <dt>{translate('ofc.n.signIn')}</dt>
            <dd>{record.signIn}</dd>
          </>
        )}
        {record.formerName && (
          <>
            <dt>{translate('ofc.n.former')}</dt>
            <dd>{record.formerName}</dd>
          </>
        )}
      </dl>
      {said && <Said ok={said.ok}>{said.text}</Said>}
      {isHead && (
        <Buttons>
          <Button kind="primary" disabled={busy} onClick={() => void save()}>
            {translate('ofc.n.save')}
          </Button>
        </Buttons>
      )}
    </section>
  );
}
