// One jury: its head card with the six steps, the running-order release, and the four tabs.
import { useCallback, useEffect, useMemo, useState } from 'react';
import { translate } from '../../../i18n/lang';
import { Button, Loading, Tabs, ErrorLine } from '../../../frame/kit3';
import { arr, dateText, obj, str, type Json } from '../model';
import { juries, juryError } from './api';
import { ReceiptLine, Tag, useChanges } from './parts';
import { tn, dueText, firstTab, flowTone, STEPS, stepsDone, type JuryTab } from './rules';
import { PlanTab } from './PlanTab';
import { AfterTab, DaysTab, HandinsTab } from './AfterTabs';

export interface JuryCtx {
  a: Json;
  j: Json;
  may: Json;
  busy: boolean;
  change: (call: () => Promise<unknown>, t: string | ((a: Json) => string), s?: string) => Promise<boolean>;
  reread: () => Promise<void>;
  openDay: (panel: number) => void;
}

export function JuryView({ id, hello, changed, openDay }: { id: string; hello?: string | null; changed: () => void; openDay: (panel: number) => void }) {
  const [a, setA] = useState<Json | null>(null);
  const [err, setErr] = useState<string | null>(null);
  const [tab, setTab] = useState<JuryTab | null>(null);
  const reread = useCallback(async () => {
    try {
      setA(obj(await juries.get(id)) ?? {});
      setErr(null);
    } catch (e) {
      setErr(translate('tt.j.err', { e: juryError(e) }));
    }
  }, [id]);
  const onAnswer = useCallback(
    (x: Json) => {
      if (obj(x.jury)) setA(x);
      else void reread();
      changed();
    },
    [changed, reread],
  );
  const { busy, receipt, setReceipt, change } = useChanges(onAnswer, reread);
  useEffect(() => {
    void reread();
  }, [reread]);
  useEffect(() => {
    if (hello) setReceipt({ ok: true, t: hello });
  }, [hello, setReceipt]);
  const j = useMemo(() => obj(a?.jury) ?? {}, [a]);
  useEffect(() => {
    if (a && tab === null) setTab(firstTab(j));
  }, [a, j, tab]);

  if (!a) return err ? <ErrorLine>{err}</ErrorLine> : <Loading />;
  const may = obj(a.may) ?? {};
  const panels = arr<Json>(a.panels);
  const days = arr<string>(j.days);
  const done = stepsDone(a);
  const ctx: JuryCtx = { a, j, may, busy, change, reread, openDay };
  const course = obj(j.course) ?? {};
  const line = [
    tn('tt.j.nStudents', a.students ?? 0),
    days.length > 0 ? days.map((d) => dateText(d, true)).join(', ') : translate('tt.j.noDaysYet'),
    tn('tt.j.nPanels', panels.length),
    j.due ? translate('tt.j.dueLine', { due: dueText(j.due) }) : '',
  ].filter(Boolean);
  const tabs: { id: JuryTab; label: string }[] = [
    { id: 'plan', label: translate('tt.j.tab.plan') },
    { id: 'handins', label: translate('tt.j.tab.handins') },
    { id: 'days', label: translate('tt.j.tab.days') },
    { id: 'after', label: translate('tt.j.tab.after') },
  ];
  return (
    <div className="jr-jury" data-jury={id}>
      <section className="jr-card jr-headcard">
        <h2>
          {translate('tt.j.headTitle', { stage: str(j.stage), course: str(course.title) || str(course.slug) })}{' '}
          <Tag tone={flowTone(j.flow)}>{translate(`tt.j.flow.${str(j.flow) || 'planning'}`)}</Tag>
        </h2>
        <p>{line.join(' · ')}</p>
        <ol className="jr-steps">
          {STEPS.map((s) => (
            <li key={s} data-step={s} data-done={done[s] ? '1' : '0'}>
              {done[s] ? '✓' : '○'} {translate(`tt.j.step.${s}`)}
            </li>
          ))}
        </ol>
      </section>
      {may.order === true && (
        <p className="jr-note">
          {translate('tt.j.orderWord')}{' '}
          <Button disabled={busy} onClick={() => void change(() => juries.step(id, 'order'), tn('tt.j.r.order', a.students ?? 0))}>
            {tn('tt.j.order', a.students ?? 0)}
          </Button>
        </p>
      )}
      <ReceiptLine r={receipt} />
      {err && <ErrorLine>{err}</ErrorLine>}
      <Tabs label={translate('tt.j.tabs')} tabs={tabs} value={tab ?? 'plan'} onChange={setTab} />
      {(tab ?? 'plan') === 'plan' && <PlanTab c={ctx} />}
      {tab === 'handins' && <HandinsTab c={ctx} />}
      {tab === 'days' && <DaysTab c={ctx} />}
      {tab === 'after' && <AfterTab c={ctx} />}
    </div>
  );
}
