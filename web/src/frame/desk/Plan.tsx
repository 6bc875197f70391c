// Planning: the plan dialog, the plan page, and the editor of one's own plan items.
import { useEffect, useRef, useState } from 'react';
import { translate } from '../../i18n/lang';
import { Page } from '../Page';
import { Button, Dialog, DialogFoot, ErrorLine } from '../kit3';
import { push } from '../undo';
import { PLAN_EDIT, planService, timeLabel, type ComingItem, type Plan } from './desk';

const pad = (n: number) => String(n).padStart(2, '0');
/** The 29 half-hours from 07:00 to 21:00. */
export const HALF_HOURS = Array.from({ length: 29 }, (_, i) => `${pad(7 + Math.floor(i / 2))}:${i % 2 ? '30' : '00'}`);

const shownError = (e: unknown) => (e instanceof Error ? e.message : String(e)).replace(/^Error: /, '');

function PlanFields({ plan, set, focus }: { plan: Plan; set: (p: Plan) => void; focus?: 'select' | 'focus' }) {
  const what = useRef<HTMLInputElement>(null);
  useEffect(() => {
    if (focus === 'select') what.current?.select();
    else if (focus === 'focus') what.current?.focus();
  }, [focus]);
  return (
    <div className="hd-plan-fields">
      <label className="v3-field">
        <span>{translate('hd.planWhat')}</span>
        <input ref={what} value={plan.text} maxLength={200} onChange={(e) => set({ ...plan, text: e.target.value })} />
      </label>
      <label className="v3-field">
        <span>{translate('hd.planDay')}</span>
        <input type="date" value={plan.day} onChange={(e) => set({ ...plan, day: e.target.value })} />
      </label>
      <label className="v3-field">
        <span>{translate('hd.planTime')}</span>
        <select value={plan.time} onChange={(e) => set({ ...plan, time: e.target.value })}>
          <option value="">{translate('hd.allDay')}</option>
          {HALF_HOURS.map((t) => (
            <option key={t} value={t}>
              {timeLabel(t)}
            </option>
          ))}
        </select>
      </label>
      <p className="set-note">{translate('hd.planNote')}</p>
    </div>
  );
}

function usePlanForm(draft: Plan, saved: (id: string, plan: Plan) => void) {
  const [plan, setPlan] = useState(draft);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState('');
  const ready = !!plan.text.trim() && !!plan.day && !busy;
  const add = async () => {
    if (!ready) return;
    setBusy(true);
    setError('');
    const sent = { ...plan, text: plan.text.trim() };
    try {
      saved(await planService.add(sent), sent);
    } catch (e) {
      setError(shownError(e));
    } finally {
      setBusy(false);
    }
  };
  return { plan, setPlan, ready, add, error };
}

export function PlanDialog({ draft, close, saved }: { draft: Plan; close: () => void; saved: (id: string, plan: Plan) => void }) {
  const f = usePlanForm(draft, saved);
  return (
    <Dialog title={translate('hd.planTitle')}>
      <PlanFields plan={f.plan} set={f.setPlan} focus="select" />
      {f.error && <ErrorLine className="hd-error">{f.error}</ErrorLine>}
      <DialogFoot>
        <Button kind="quiet" onClick={close}>
          {translate('common.cancel')}
        </Button>
        <Button kind="primary" disabled={!f.ready} onClick={() => void f.add()}>
          {translate('hd.add')}
        </Button>
      </DialogFoot>
    </Dialog>
  );
}

export function PlanPage({ draft, back, saved }: { draft: Plan; back: () => void; saved: (id: string, plan: Plan) => void }) {
  const f = usePlanForm(draft, saved);
  return (
    <Page title={translate('hd.planTitle')} sub={translate('h3.planSub')} back={{ label: translate('h3.calendar'), onClick: back }}>
      <PlanFields plan={f.plan} set={f.setPlan} focus="select" />
      {f.error && <ErrorLine className="hd-error">{f.error}</ErrorLine>}
      <div className="v3-btns">
        <Button kind="quiet" onClick={back}>
          {translate('common.cancel')}
        </Button>
        <Button kind="primary" disabled={!f.ready} onClick={() => void f.add()}>
          {translate('hd.add')}
        </Button>
      </div>
      <section className="hd-ways">
        <h2 className="set-label">{translate('h3.waysTitle')}</h2>
        <ul>
          <li>{translate('h3.way1')}</li>
          <li>{translate('h3.way2')}</li>
          <li>{translate('h3.way3')}</li>
        </ul>
      </section>
    </Page>
  );
}

export function PlanEditor({ item, close }: { item: ComingItem; close: () => void }) {
  const [plan, setPlan] = useState<Plan>({ text: item.title, day: item.date, time: item.time });
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState('');
  const oldId = item.id.replace(/^plan-/, '');
  const run = async (work: () => Promise<void>) => {
    setBusy(true);
    setError('');
    try {
      await work();
      close();
    } catch (e) {
      setError(shownError(e));
    } finally {
      setBusy(false);
    }
  };
  const save = () =>
    run(async () => {
      await planService.add({ ...plan, text: plan.text.trim() });
      await planService.remove(oldId);
    });
  const remove = () =>
    run(async () => {
      await planService.remove(oldId);
      const gone: Plan = { text: item.title, day: item.date, time: item.time };
      push(translate('nf.u.planRemoved'), () => planService.add(gone));
    });
  return (
    <Dialog title={translate('fx14.planChange')}>
      <PlanFields plan={plan} set={setPlan} focus="focus" />
      {error && <ErrorLine className="hd-error">{error}</ErrorLine>}
      <DialogFoot>
        <Button kind="quiet" disabled={busy} onClick={() => void remove()}>
          {translate('fx14.planRemove')}
        </Button>
        <Button kind="quiet" onClick={close}>
          {translate('common.cancel')}
        </Button>
        <Button kind="primary" disabled={busy || !plan.text.trim() || !plan.day} onClick={() => void save()}>
          {translate('fx14.planSave')}
        </Button>
      </DialogFoot>
    </Dialog>
  );
}

/** Shows the plan editor for the item of every `kelm-plan-edit`. */
export function PlanEditorHost() {
  const [item, setItem] = useState<ComingItem | null>(null);
  useEffect(() => {
    const on = (e: Event) => {
      const d = (e as CustomEvent<ComingItem>).detail;
      if (d && typeof d.id === 'string') setItem(d);
    };
    window.addEventListener(PLAN_EDIT, on);
    return () => window.removeEventListener(PLAN_EDIT, on);
  }, []);
  return item ? <PlanEditor key={item.id} item={item} close={() => setItem(null)} /> : null;
}
