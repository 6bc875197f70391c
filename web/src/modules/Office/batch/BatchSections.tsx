// My batch's sections, each folding open: the course list, the visiting days, the week lane, clashes, replies,
// rounds, panels and co-guides, and who looks after the batch.
import type { ReactNode } from 'react';
import { translate, translateCount } from '../../../i18n/lang';
import { Button } from '../../../frame/kit3';
import { $, arr, obj, str, type Json } from '../model';
import {
  clashSummary,
  datesText,
  LIST_TAGS,
  listSummary,
  monthName,
  namesText,
  openClashes,
  panelsSummary,
  repliesSummary,
  repliesTag,
  replyTone,
  roundsSummary,
  rowTag,
  say,
  shortDate,
  shortDay,
  visitTag,
  weekOf,
  weeksWords,
  type GroupKind,
  type Section,
  type Tone,
  type Week,
} from './rules';
import { barLabel, clashText, daysWords, laneRows, teachersText, visitLineText } from './words';
import type { Said } from './batchModel';

export function Tag({ tone, children }: { tone: Tone; children: ReactNode }) {
  return <span className={`ob-tag is-${tone}`}>{children}</span>;
}

export function Fold(p: { id: Section; title: string; summary: string; tag?: ReactNode; open: boolean; toggle: () => void; children: ReactNode }) {
  return (
    <section className="ob-sec" data-section={p.id}>
      <button type="button" className="ob-head" aria-expanded={p.open} onClick={p.toggle}>
        <span className="ob-title">{p.title}</span>
        <span className="ob-sum">{p.summary}</span>
        {p.tag}
        <span className="ob-chev" aria-hidden="true">
          {p.open ? '▴' : '▾'}
        </span>
      </button>
      {p.open && <div className="ob-body">{p.children}</div>}
    </section>
  );
}

export type Change = (call: () => Promise<unknown>, ok: Said | ((answer: Json) => Said), rereadFirst?: boolean) => Promise<boolean>;
export type FoldProps = { page: Json; open: boolean; toggle: () => void };

export function ListSection({ page, wide, busy, change, go, ...f }: FoldProps & { wide: boolean; busy: boolean; change: Change; go: (p: string) => void }) {
  const list = obj(page.list) ?? {};
  const rows = arr<Json>(list.rows);
  const tag = LIST_TAGS[str(list.state)] ?? LIST_TAGS.waiting!;
  const agreed = obj(list.agreed);
  const batch = str(obj(page.batch)?.name);
  const b = str(obj(page.batch)?.id);
  const term = str(obj(page.term)?.key) || undefined;
  const may = obj(page.may) ?? {};
  return (
    <Fold id="list" title={translate('tt.b.l.title')} summary={say(listSummary(list))} tag={<Tag tone={tag.tone}>{translate(tag.key)}</Tag>} {...f}>
      {rows.length === 0 ? (
        <p>{translate('tt.ls.empty')}</p>
      ) : (
        <ul className="ob-rows">
          {rows.map((r, i) => {
            const tg = rowTag(r);
            const teachers = arr<unknown>(r.teachers).map(String);
            return (
              <li key={i}>
                <strong>{str(r.code) || translate('tt.b.l.new')}</strong> {str(r.title)} <Tag tone={tg.key === 'tt.b.l.approved' ? 'live' : 'plain'}>{say(tg)}</Tag>
                <br />
                <small>
                  {[
                    translate(r.kind === 'core' ? 'tt.b.l.core' : 'tt.b.l.elective'),
                    ...(str(r.basket) ? [translate('tt.ls.basket', { b: str(r.basket) })] : []),
                    teachers.length ? teachers.join(', ') : translate('tt.ls.noTeacher'),
                    translate('tt.b.l.credits', { n: r.credits ?? '—' }),
                  ].join(' · ')}
                </small>
              </li>
            );
          })}
        </ul>
      )}
      {agreed && str(agreed.forNote) && <p className="ob-note">{translate('tt.x.agreedFor', { note: str(agreed.forNote) })}</p>}
      {wide && may.agree === true && (
        <div className="ob-acts">
          {list.state === 'agreed' ? (
            <>
              <p>{translate('tt.b.l.agreedNext')}</p>
              <Button disabled={busy} onClick={() => void change(() => $.reopen(term, b), { t: translate('tt.ls.r.reopened', { batch }) })}>
                {translate('tt.b.l.reopen')}
              </Button>
            </>
          ) : (
            <>
              <Button
                kind="primary"
                disabled={busy}
                onClick={() => void change(() => $.agree(term, b, str(list.hash)), { t: translate('tt.ls.r.agreed', { batch }), s: translate('tt.ls.r.agreedSub') }, true)}
              >
                {translate('tt.b.l.agree')}
              </Button>
              <button type="button" className="ob-link" onClick={() => go('lists')}>
                {translate('tt.b.l.addOr')}
              </button>
              <p className="ob-note">{list.deadline ? translate('tt.b.l.dueNote', { due: shortDate(str(list.deadline)) }) : translate('tt.b.l.dueNoteNone')}</p>
            </>
          )}
        </div>
      )}
    </Fold>
  );
}

export function VisitSection({
  page,
  wide,
  busy,
  change,
  month,
  wrong,
  ...f
}: FoldProps & { wide: boolean; busy: boolean; change: Change; month: (m: string) => void; wrong: () => void }) {
  const v = obj(page.visiting) ?? {};
  const lines = arr<Json>(v.lines);
  const m = str(v.month);
  const name = monthName(m);
  const check = obj(v.check) ?? {};
  const tag = visitTag(v);
  const batch = str(obj(page.batch)?.name);
  const b = str(obj(page.batch)?.id);
  const term = str(obj(page.term)?.key) || undefined;
  const who = new Set(lines.map((l) => str(l.who))).size;
  const months = arr<unknown>(v.months).map(String);
  const checked = check.state === 'checked';
  const finalYear = obj(page.batch)?.finalYear === true;
  return (
    <Fold
      id="visit"
      title={translate('tt.b.d.title', { month: name })}
      summary={lines.length ? translateCount('tt.b.d.line', who, { n: who }) : translate('tt.b.d.none')}
      tag={tag && <Tag tone={tag.tone}>{translate(tag.key)}</Tag>}
      {...f}
    >
      {months.length > 1 && (
        <label className="ob-field">
          {translate('tt.b.d.month')}
          <select value={m} onChange={(e) => month(e.target.value)}>
            {months.map((x) => (
              <option key={x} value={x}>
                {monthName(x)}
              </option>
            ))}
          </select>
        </label>
      )}
      <p>{translate('tt.b.d.lede', { batch })}</p>
      {lines.length === 0 ? (
        <p>{translate('tt.b.d.empty', { month: name })}</p>
      ) : (
        <ul className="ob-rows" data-visit-lines>
          {lines.map((l, i) => (
            <li key={i}>
              <strong>{str(l.who)}</strong> · {visitLineText(l)} · {daysWords(l.days)}
            </li>
          ))}
        </ul>
      )}
      {check.state === 'again' && !v.sent && <p className="ob-note">{translate('tt.vd.againWhy')}</p>}
      {checked && str(check.by) && <p className="ob-note">{translate('tt.vd.checkedBy', { who: str(check.by), when: shortDay(check.at) })}</p>}
      {v.sent ? <p className="ob-note">{translate('tt.vd.batchSent', { month: name })}</p> : null}
      {wide && v.checkable === true && (
        <div className="ob-acts">
          {!checked && (
            <Button
              kind="primary"
              disabled={busy}
              onClick={() =>
                void change(() => $.visitCheck(m, b, str(check.hash), term), { t: translate('tt.vd.rc.checked', { batch, month: name }), s: translate('tt.vd.rc.checkedSub') }, true)
              }
            >
              {translate('tt.b.d.check')}
            </Button>
          )}
          <Button disabled={busy} onClick={wrong}>
            {translate('tt.b.d.wrong')}
          </Button>
        </div>
      )}
      {!finalYear && lines.some((l) => l.kind === 'panel') && <p className="ob-note">{translate('tt.b.d.toConfirm')}</p>}
      <p className="ob-foot">{translate('tt.b.d.rule')}</p>
    </Fold>
  );
}

export function Lane({ page, weeks, narrow, board, select }: { page: Json; weeks: Week[]; narrow: boolean; board: (off: string | null) => void; select: (off: string) => void }) {
  const lane = arr<Json>(page.lane);
  const t = obj(page.term) ?? {};
  const placed = lane.filter((e) => arr(e.pieces).length);
  const unplaced = lane.filter((e) => !arr(e.pieces).length);
  const from = page.source === 'draft' ? (t.published ? 'tt.b.lane.draft' : 'tt.b.lane.draftNotPub') : 'tt.b.lane.pub';
  return (
    <section className="ob-lane" data-lane>
      <h2>{translate('tt.b.lane.title')}</h2>
      <p className="ob-note">
        {translate(from)}{' '}
        <button type="button" className="ob-link" onClick={() => board(null)}>
          {translate('tt.b.lane.board')}
        </button>
      </p>
      {lane.length === 0 ? (
        <p>{translate(t.laidOut ? 'tt.b.lane.empty' : 'tt.b.lane.notLaid')}</p>
      ) : narrow ? (
        <ul className="ob-rows">
          {laneRows(lane, weeks).map((r) => (
            <li key={r.key}>
              <strong>{r.when}</strong> {r.dates} · {str(r.entry.code)} {str(r.entry.title)} · {teachersText(r.entry.fac)}{' '}
              {r.entry.clash ? <Tag tone="bad">{translate('tt.b.lane.clash')}</Tag> : null}
            </li>
          ))}
        </ul>
      ) : (
        <div className="ob-grid" style={{ gridTemplateColumns: `repeat(${Math.max(1, weeks.length)}, minmax(2.6em, 1fr))` }}>
          {weeks.map((w) => (
            <div key={w.n} className={`ob-wk${w.days === null ? ' is-off' : w.days < 3.5 ? ' is-short' : ''}`} style={{ gridColumn: `${w.n}`, gridRow: 1 }}>
              W{w.n}
              <br />
              <small>{shortDate(w.start)}</small>
            </div>
          ))}
          {placed.map((e, row) =>
            arr<unknown[]>(e.pieces).map((p, k) => {
              const a = Number(p[0]);
              const z = Number(p[1] ?? p[0]);
              return (
                <button
                  type="button"
                  key={`${row}.${k}`}
                  className={`ob-bar${e.clash ? ' is-clash' : ''}${e.type === 'Elective' ? ' is-elective' : ''}`}
                  style={{ gridColumn: `${a} / ${z + 1}`, gridRow: row + 2 }}
                  aria-label={barLabel(e)}
                  title={barLabel(e)}
                  data-off={str(e.off)}
                  onClick={() => select(str(e.off))}
                >
                  {str(e.code) || str(e.title)}
                </button>
              );
            }),
          )}
        </div>
      )}
      {unplaced.length > 0 && <p className="ob-note">{translate('tt.b.lane.unplaced', { codes: unplaced.map((e) => str(e.code) || str(e.title)).join(', ') })}</p>}
    </section>
  );
}

export function ClashSection({ page, ask, board, askAbout, ...f }: FoldProps & { ask: boolean; board: (off: string | null) => void; askAbout: (off: string) => void }) {
  const all = arr<Json>(page.clashes);
  const open = openClashes(all);
  return (
    <Fold
      id="clashes"
      title={translate('tt.b.c.title')}
      summary={say(clashSummary(all))}
      tag={open.length ? <Tag tone="bad">{translate('tt.b.c.chip', { n: open.length })}</Tag> : undefined}
      {...f}
    >
      {all.length === 0 ? (
        <p>{translate('tt.b.c.noneLong')}</p>
      ) : (
        <ul className="ob-rows">
          {all.map((c, i) => {
            const isOpen = open.includes(c);
            const first = str(obj(c.a)?.off);
            return (
              <li key={str(c.key) || i} data-clash={str(c.key)}>
                {clashText(c)}{' '}
                {c.accepted === true ? (
                  <Tag tone="live">{translate('tt.b.c.accepted')}</Tag>
                ) : c.hard === false ? (
                  <Tag tone="plain">{translate('tt.b.c.check')}</Tag>
                ) : (
                  <Tag tone="bad">{translate('tt.b.c.open')}</Tag>
                )}
                {c.mine === false && <small> {translate('tt.b.c.notMine')}</small>}
                <div className="ob-acts">
                  <Button onClick={() => board(first || null)}>{translate('tt.b.c.openBoard')}</Button>
                  {isOpen && ask && first && <Button onClick={() => askAbout(first)}>{translate('tt.n.ask')}</Button>}
                </div>
              </li>
            );
          })}
        </ul>
      )}
      <p className="ob-foot">{translate('tt.b.c.foot')}</p>
    </Fold>
  );
}

export function RepliesSection({ page, ...f }: FoldProps) {
  const r = obj(page.replies) ?? {};
  const tag = repliesTag(r);
  const rows = arr<Json>(r.rows);
  return (
    <Fold id="replies" title={translate('tt.b.r.title')} summary={repliesSummary(r)} tag={<Tag tone={tag.tone}>{translate(tag.key)}</Tag>} {...f}>
      {r.asked && str(r.due) ? (
        <p className="ob-note">
          {translate('tt.b.r.due', { due: shortDate(str(r.due)) })}
          {r.reminded ? ` · ${translate('tt.b.r.reminded', { n: shortDay(r.reminded) })}` : ''}
        </p>
      ) : null}
      {rows.length === 0 ? (
        <p>{translate('tt.b.r.empty')}</p>
      ) : (
        <ul className="ob-rows">
          {rows.map((x, i) => {
            const st = str(x.state);
            const ws = arr<number>(x.weeks);
            return (
              <li key={i}>
                {str(x.name)} · {str(x.code)}{' '}
                <Tag tone={replyTone(st)}>{st === 'away' && ws.length ? translate('tt.b.r.awayIn', { w: say(weeksWords(ws)) }) : translate(`tt.b.r.${st}`)}</Tag>
              </li>
            );
          })}
        </ul>
      )}
      <p className="ob-foot">{translate('tt.b.r.note')}</p>
    </Fold>
  );
}

export function RoundsSection({ page, weeks, edit, dialog, ...f }: FoldProps & { weeks: Week[]; edit: boolean; dialog: () => void }) {
  const rounds = arr<Json>(page.rounds);
  return (
    <Fold
      id="rounds"
      title={translate('tt.b.p.title')}
      summary={roundsSummary(rounds)}
      tag={rounds.length ? <Tag tone="live">{translate('tt.b.set')}</Tag> : <Tag tone="plain">{translate('tt.b.notSet')}</Tag>}
      {...f}
    >
      {rounds.length === 0 ? (
        <p>{translate('tt.b.p.empty')}</p>
      ) : (
        <ul className="ob-rows" data-rounds>
          {rounds.map((r, i) => {
            const w = weekOf(str(r.starts), weeks);
            return (
              <li key={i}>
                <strong>{r.kind === 'jury' ? translate('tt.b.p.jury') : translate('tt.b.p.round', { n: r.n })}</strong> {datesText(str(r.starts), str(r.ends))}
                {w !== null ? ` · ${translate('tt.b.week1', { w })}` : ''}
              </li>
            );
          })}
        </ul>
      )}
      {edit && <Button onClick={dialog}>{translate(rounds.length ? 'tt.b.p.change' : 'tt.b.p.set')}</Button>}
      <p className="ob-foot">{translate('tt.b.p.note')}</p>
    </Fold>
  );
}

export function PanelsSection({
  page,
  edit,
  busy,
  dialog,
  remove,
  ...f
}: FoldProps & { edit: boolean; busy: boolean; dialog: (k: GroupKind, row: Json | null) => void; remove: (k: GroupKind, row: Json) => void }) {
  const sum = panelsSummary(page);
  const rows: [GroupKind, Json][] = [...arr<Json>(page.panels).map((r): [GroupKind, Json] => ['panels', r]), ...arr<Json>(page.coguides).map((r): [GroupKind, Json] => ['coguides', r])];
  return (
    <Fold id="panels" title={translate('tt.b.g.title')} summary={sum.text} tag={<Tag tone={sum.set ? 'live' : 'plain'}>{translate(sum.set ? 'tt.b.set' : 'tt.b.notSet')}</Tag>} {...f}>
      <ul className="ob-rows" data-groups>
        {rows.map(([k, r]) => (
          <li key={`${k}${str(r.n) || String(r.n)}`} data-group={`${k}-${String(r.n)}`}>
            <strong>{translate(k === 'panels' ? 'tt.b.g.panel' : 'tt.b.g.cog', { n: r.n })}</strong> · {teachersText(r.teachers)} · {translateCount('tt.b.g.students', Number(r.students ?? 0), { n: r.students ?? 0 })}
            {edit && (
              <span className="ob-acts">
                <Button disabled={busy} onClick={() => dialog(k, r)}>
                  {translate('tt.b.g.change')}
                </Button>
                <Button disabled={busy} onClick={() => remove(k, r)}>
                  {translate('tt.b.g.remove')}
                </Button>
              </span>
            )}
          </li>
        ))}
      </ul>
      {edit && (
        <div className="ob-acts">
          <Button onClick={() => dialog('panels', null)}>{translate('tt.b.g.addPanel')}</Button>
          <Button onClick={() => dialog('coguides', null)}>{translate('tt.b.g.addCog')}</Button>
        </div>
      )}
      <p className="ob-foot">{translate('tt.b.g.rule')}</p>
    </Fold>
  );
}

export function WhoSection({ page, headWord, ...f }: FoldProps & { headWord: string }) {
  const w = obj(page.who) ?? {};
  const you = str(w.you);
  const names = (v: unknown, mark = false) => {
    const ns = arr<unknown>(v)
      .map(String)
      .map((n) => (mark && n === you ? translate('tt.b.w.you', { name: n }) : n));
    return ns.length ? namesText(ns) : translate('tt.b.w.nobody');
  };
  return (
    <Fold id="who" title={translate('tt.b.w.title', { batch: str(obj(page.batch)?.name) })} summary={translate('tt.b.w.line')} {...f}>
      <dl className="ob-who">
        <dt>{translate('tt.b.w.coord')}</dt>
        <dd>{names(w.coordinators, true)}</dd>
        <dt>{translate('tt.b.w.ttc')}</dt>
        <dd>{names(w.ttc)}</dd>
        <dt>{headWord}</dt>
        <dd>{names(w.head)}</dd>
      </dl>
      <p className="ob-foot">{translate('tt.b.w.note')}</p>
    </Fold>
  );
}
