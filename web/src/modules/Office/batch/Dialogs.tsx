// My batch's dialogs: the project rounds, a panel or co-guiding group, and "what is wrong" with a month's lines.
import { useState } from 'react';
import { translate } from '../../../i18n/lang';
import { Button, Dialog, DialogFoot } from '../../../frame/kit3';
import { str, type Json } from '../model';
import {
  addJury,
  addRound,
  boxDisabled,
  canAddJury,
  canAddRound,
  GROUP_RULES,
  groupProblems,
  groupValid,
  peopleShown,
  removeRound,
  roundRows,
  roundsBody,
  roundsSavable,
  shortDate,
  type GroupKind,
  type RoundRow,
} from './rules';

export function RoundsDialog(p: { batch: string; term: Json; rounds: unknown; close: () => void; save: (rounds: ReturnType<typeof roundsBody>) => Promise<boolean> }) {
  const [rows, setRows] = useState<RoundRow[]>(() => roundRows(p.rounds));
  const [saving, setSaving] = useState(false);
  const set = (i: number, patch: Partial<RoundRow>) => setRows((rs) => rs.map((r, k) => (k === i ? { ...r, ...patch } : r)));
  const save = async () => {
    setSaving(true);
    const ok = await p.save(roundsBody(rows));
    setSaving(false);
    if (ok) p.close();
  };
  return (
    <Dialog title={translate('tt.b.p.dlg', { batch: p.batch })}>
      <div data-rounds-dialog>
        <p>{translate('tt.b.p.dlgLede', { start: shortDate(str(p.term.start)), end: shortDate(str(p.term.end)) })}</p>
        {rows.map((r, i) => (
          <fieldset key={i} className="ob-round" data-round={r.kind === 'jury' ? 'jury' : String(r.n)}>
            <legend>{r.kind === 'jury' ? translate('tt.b.p.jury') : translate('tt.b.p.round', { n: r.n })}</legend>
            <label className="ob-field">
              {translate('tt.b.p.from')}
              <input type="date" value={r.starts} onChange={(e) => set(i, { starts: e.target.value })} />
            </label>
            <label className="ob-field">
              {translate('tt.b.p.to')}
              <input type="date" value={r.ends} min={r.starts || undefined} onChange={(e) => set(i, { ends: e.target.value })} />
              <small>{translate('tt.b.p.toHint')}</small>
            </label>
            <Button onClick={() => setRows((rs) => removeRound(rs, i))}>{translate('tt.b.p.remove')}</Button>
          </fieldset>
        ))}
        <div className="ob-acts">
          {canAddRound(rows) && <Button onClick={() => setRows(addRound)}>{translate('tt.b.p.addRound')}</Button>}
          {canAddJury(rows) && <Button onClick={() => setRows(addJury)}>{translate('tt.b.p.addJury')}</Button>}
        </div>
      </div>
      <DialogFoot>
        <button type="button" className="sec-act" data-dismiss onClick={p.close}>
          {translate('tt.b.notNow')}
        </button>
        <Button kind="primary" disabled={saving || !roundsSavable(rows)} onClick={() => void save()}>
          {translate('tt.b.save')}
        </Button>
      </DialogFoot>
    </Dialog>
  );
}

export function GroupDialog(p: { kind: GroupKind; row: Json | null; people: string[]; close: () => void; save: (body: { teachers: string[]; students: number }) => Promise<boolean> }) {
  const cog = p.kind === 'coguides';
  const [picked, setPicked] = useState<string[]>(() => (p.row ? (Array.isArray(p.row.teachers) ? p.row.teachers.map(String) : []) : []));
  const [students, setStudents] = useState(() => String(p.row?.students ?? GROUP_RULES[p.kind].students0));
  const [search, setSearch] = useState('');
  const [saving, setSaving] = useState(false);
  const problems = groupProblems(p.kind, picked.length, students);
  const title = p.row
    ? translate(cog ? 'tt.b.g.cog' : 'tt.b.g.panel', { n: p.row.n })
    : translate(cog ? 'tt.b.g.addCog' : 'tt.b.g.addPanel');
  const save = async () => {
    setSaving(true);
    const ok = await p.save({ teachers: picked, students: Number(students) });
    setSaving(false);
    if (ok) p.close();
  };
  return (
    <Dialog title={title}>
      <div data-group-dialog={p.kind}>
        <p>{translate(cog ? 'tt.b.g.dlgCog' : 'tt.b.g.dlgPanel')}</p>
        <label className="ob-field">
          {translate('tt.b.g.find')}
          <input type="search" value={search} onChange={(e) => setSearch(e.target.value)} />
        </label>
        <fieldset className="ob-people">
          <legend>{translate('tt.b.g.teachersPicked', { n: picked.length })}</legend>
          {peopleShown(p.people, search, picked).map((name) => (
            <label key={name} className="ob-tick">
              <input
                type="checkbox"
                checked={picked.includes(name)}
                disabled={boxDisabled(p.kind, picked, name)}
                onChange={(e) => setPicked((xs) => (e.target.checked ? [...xs, name] : xs.filter((x) => x !== name)))}
              />
              {name}
            </label>
          ))}
        </fieldset>
        {problems.teachers && <p className="ob-bad">{translate(problems.teachers)}</p>}
        <label className="ob-field">
          {translate('tt.b.g.howMany')}
          <input inputMode="numeric" value={students} onChange={(e) => setStudents(e.target.value)} />
          <small>{translate(cog ? 'tt.b.g.howManyCog' : 'tt.b.g.howManyHint')}</small>
        </label>
        {problems.students && <p className="ob-bad">{translate(problems.students)}</p>}
      </div>
      <DialogFoot>
        <button type="button" className="sec-act" data-dismiss onClick={p.close}>
          {translate('tt.b.notNow')}
        </button>
        <Button kind="primary" disabled={saving || !groupValid(p.kind, picked.length, students)} onClick={() => void save()}>
          {translate('tt.b.save')}
        </Button>
      </DialogFoot>
    </Dialog>
  );
}

export function WrongDialog(p: { batch: string; month: string; close: () => void; send: (text: string) => Promise<void> }) {
  const [text, setText] = useState('');
  const [sending, setSending] = useState(false);
  return (
    <Dialog title={translate('tt.vd.wrongBatchTitle', { batch: p.batch, month: p.month })}>
      <p>{translate('tt.vd.wrongBatchLede')}</p>
      <textarea className="ob-text" value={text} onChange={(e) => setText(e.target.value)} aria-label={translate('tt.vd.wrongBatchLede')} />
      <DialogFoot>
        <button type="button" className="sec-act" data-dismiss onClick={p.close}>
          {translate('tt.b.notNow')}
        </button>
        <Button
          kind="primary"
          disabled={sending || !text.trim()}
          onClick={() => {
            setSending(true);
            void p.send(text.trim()).finally(() => setSending(false));
          }}
        >
          {translate('tt.vd.wrongSend')}
        </Button>
      </DialogFoot>
    </Dialog>
  );
}
