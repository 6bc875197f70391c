// My studio's Moments, Sets and Trash pages.
import { useEffect, useMemo, useRef, useState, useSyncExternalStore } from 'react';
import { translate } from '../../i18n/lang';
import { Page } from '../../frame/Page';
import { Button, Buttons, confirmDialog, Dialog, DialogFoot, Empty, Loading, MoreMenu, OnlyYou, Pills, type MenuItem, ErrorLine } from '../../frame/kit3';
import { studioBar, type About } from '../../frame/bar';
import { momentId } from '../../frame/moments';
import { partView } from '../../frame/parts';

const MomentAsk = partView('MomentAsk');
import { siteBase } from '../../frame/siteAddress';
import { readMoment } from '../../frame/moments';
import { useStudio } from '../../frame/kit3';
import { openLessonsAt } from '../../frame/nav';
import {
  aboutRecord,
  addedWords,
  applyFilters,
  dayGroups,
  filterOptions,
  firstLine,
  GROUP_LABEL,
  inSet,
  momentLabel,
  momentState,
  newSet,
  rowTitle,
  roomOptions,
  setMoments,
  STATE_LABEL,
  toggleInSet,
  type Filter,
  type ShownMoment,
} from '../../frame/caught/model';
import { createPages, EMPTY, keepNote, type PagesData } from '../../frame/caught/pages';
import { MomentWindow, type WindowEntry } from './MomentWindow';
import './moments.css';
import { caughtPicture } from '../../frame/core/caught';

export type StudioPage = 'moments' | 'sets' | 'trash';

export interface StudioMomentPagesProps {
  page: StudioPage;
  setPage: (page: StudioPage) => void;
  back: () => void;
  open: (room: string, id: string, options?: Record<string, unknown>) => void;
  take: (room: string, id: string) => Promise<boolean>;
  toolName?: (id: string) => string;
}

const TITLE: Record<StudioPage, [string, string]> = { moments: ['st.p.moments', 'st.momentsSub'], sets: ['st.p.sets', 'st.setsSub2'], trash: ['st.p.trash', 'st.trashSub2'] };

const shortDay = (at: number, withTime = false) =>
  new Date(at).toLocaleDateString(undefined, { weekday: 'short', day: 'numeric', month: 'short', ...(withTime ? { hour: 'numeric', minute: '2-digit' } : {}) });

function origin(m: ShownMoment, toolName: (id: string) => string): string {
  if (m.origin === 'note') return translate('studio7.fromNote');
  if (m.origin === 'tool') return translate('dock.from.tool', { tool: toolName(m.place.tool ?? '') });
  if (m.origin === 'lesson') return translate('dock.from.lesson');
  if (m.origin === 'easel') return translate('dock.from.easel');
  return '';
}

export function StudioMomentPages(props: StudioMomentPagesProps) {
  const [data, setData] = useState<PagesData>(EMPTY);
  const ref = useRef(data);
  ref.current = data;
  const pages = useMemo(() => createPages((fn) => setData((d) => (ref.current = fn(d))), () => ref.current), []);
  const [filter, setFilter] = useState<Filter>('all');
  const [room, setRoom] = useState<string>('');
  const [making, setMaking] = useState(false);
  const [asking, setAsking] = useState<ShownMoment | null>(null);
  const toolName = props.toolName ?? ((id: string) => id);

  useEffect(() => void pages.load(), [pages]);
  useEffect(() => pages.clearLines(), [pages, props.page]);

  // The studio bar writes to Just me here: words for a selected moment go under its words, others make a note.
  const setPage = props.setPage;
  useEffect(() => {
    const me = async (words: string) => {
      const { user, moments } = ref.current;
      if (!user) return null;
      const sel = studioBar.get().sel as About | null;
      const chosen = sel?.kind === 'moment' ? moments.find((m) => `${m.room}/${m.id}` === sel.ref) : undefined;
      if (chosen) return pages.addWords(chosen.room, chosen.id, words, momentLabel(chosen), addedWords);
      return keepNote(user, words, sel?.label ?? null, { id: momentId(Date.now()), after: () => pages.load() });
    };
    const decl = studioBar.declare({
      to: ['me', 'ask'],
      toDefault: 'me',
      course: (studioBar.get().sel as About | null)?.slug ?? undefined,
      placeholder: translate('studio7.notePh'),
      send: { me },
      actions: [
        { cmd: 'moments', label: translate('st.p.moments'), sub: translate('side.onlyYou'), run: () => setPage('moments') },
        { cmd: 'sets', label: translate('st.p.sets'), sub: translate('st.setsSub'), run: () => setPage('sets') },
        { cmd: 'trash', label: translate('st.p.trash'), sub: translate('st.trashSub'), run: () => setPage('trash') },
      ],
    });
    return () => decl.remove();
  }, [pages, setPage]);

  // The moment the studio bar is about, marked in the lists.
  const selected = useSyncExternalStore(studioBar.subscribe, () => {
    const sel = studioBar.get().sel as About | null;
    return sel?.kind === 'moment' ? (sel.ref ?? null) : null;
  });
  const write = (m: ShownMoment) => studioBar.ops.write({ about: aboutRecord(m) });
  const press = (m: ShownMoment) => (m.origin === 'note' ? write(m) : props.open(m.room, m.id));
  const [title, sub] = TITLE[props.page];

  const take = async (m: ShownMoment) => {
    const r = await pages.take(m, props.take);
    if (!r) return;
    studioBar.ops.receipt(
      r.brief
        ? { t: translate('studio7.takeMade'), s: translate('studio7.takeMadeSub', { what: momentLabel(m) }), colour: '--ink', undo: r.undo }
        : { t: translate('studio7.takeEasel'), s: translate('studio7.takeEaselSub'), colour: '--ink', undo: r.undo },
    );
  };

  const momentMenu = (m: ShownMoment): MenuItem[] => {
    const note = m.origin === 'note';
    const items: MenuItem[] = [];
    if (!note) items.push({ label: translate('st.open'), action: () => props.open(m.room, m.id) });
    if (!note && readMoment(m)) items.push({ label: translate('fx14.askAbout'), action: () => setAsking(m) });
    items.push({ label: translate('studio7.writeAbout'), action: () => write(m) });
    if (!m.kept) items.push({ label: translate('st.keep'), action: () => void pages.keep(m) });
    if (!note) items.push({ label: translate('st.take'), action: () => void take(m) });
    for (const s of data.sets.sets)
      items.push({
        label: translate(inSet(s, m) ? 'st.fromSet' : 'st.toSet', { set: s.name }),
        action: () => void pages.changeSets(toggleInSet(ref.current.sets, s.id, m)),
      });
    items.push('hr', { label: translate('st.toTrash'), action: () => void pages.trash(m, momentLabel(m)) });
    return items;
  };

  const line = (m: ShownMoment, withDate: boolean) =>
    [
      m.courseTitle,
      origin(m, toolName),
      m.origin !== 'note' && m.words.trim() ? `“${firstLine(m.words, 120)}”` : '',
      m.origin === 'note' ? (m.place.title ?? '') : '',
      withDate ? shortDay(m.at) : '',
    ]
      .filter(Boolean)
      .join(' · ');

  const row = (m: ShownMoment, lineText: string, menu: MenuItem[], onPress: () => void, label?: string, Item: 'li' | 'div' = 'li') => (
    <Item key={`${m.room}/${m.id}`} className="mt-row" data-moment={m.id} aria-current={selected === `${m.room}/${m.id}` || undefined}>
      <button type="button" className="mt-press" onClick={onPress} aria-label={label}>
        <span className="mt-state">{translate(m.trashed !== undefined && m.origin !== 'note' ? 'st.moment' : STATE_LABEL[momentState(m)])}</span>
        <span className="mt-title">{rowTitle(m)}</span>
        <span className="mt-line">{lineText}</span>
      </button>
      {m.trashed === undefined && <OnlyYou sharedWith={m.shared?.to ?? null} />}
      <MoreMenu label={translate('st.open')} items={menu} />
    </Item>
  );

  const lines = (
    <>
      {data.error && (
        <ErrorLine className="mt-error">
          {data.error}{' '}
          <button type="button" className="link" onClick={() => (pages.clearLines(), void pages.load())}>
            {translate('fx.tryAgain')}
          </button>
        </ErrorLine>
      )}
      <p className="mt-status" role="status">
        {data.status}
      </p>
    </>
  );

  let body: React.ReactNode;
  if (props.page === 'moments') {
    const filters = filterOptions(data.moments);
    const rooms = roomOptions(data.moments);
    const shown = applyFilters(data.moments, filters.includes(filter) ? filter : 'all', rooms.some((r) => r.room === room) ? room : null);
    const now = Date.now();
    // One flat list of day headings and rows, drawn a window at a time.
    const entries: (WindowEntry & { m?: ShownMoment; dated?: boolean })[] = [];
    for (const g of dayGroups(shown, now)) {
      entries.push({ kind: 'head', key: `g-${g.group}`, label: translate(GROUP_LABEL[g.group]) });
      const dated = g.group !== 'today' && g.group !== 'yesterday';
      for (const m of g.moments) entries.push({ kind: 'row', key: `${m.room}/${m.id}`, m, dated });
    }
    body = !data.loaded ? (
      <Loading />
    ) : (
      <>
        <p className="mt-lede">{translate('st.momentsLede')}</p>
        <Pills
          label={translate('st.show')}
          value={filter}
          onChange={setFilter}
          options={filters.map((f) => ({ id: f, label: translate(f === 'all' ? 'st.f.all' : STATE_LABEL[f]) }))}
        />
        {rooms.length > 0 && (
          <Pills label={translate('pl.course')} value={room} onChange={setRoom} options={[{ id: '', label: translate('st.allCourses') }, ...rooms.map((r) => ({ id: r.room, label: r.label }))]} />
        )}
        {data.moments.length === 0 ? (
          <Empty>{translate('pl.momentsNone')}</Empty>
        ) : shown.length === 0 ? (
          <Empty>{translate('st.noneHere')}</Empty>
        ) : (
          <MomentWindow
            entries={entries}
            label={translate('st.p.moments')}
            row={(i) => {
              const { m, dated } = entries[i]!;
              return row(m!, line(m!, !!dated), momentMenu(m!), () => press(m!), undefined, 'div');
            }}
          />
        )}
        <Buttons>
          <Button kind="quiet" onClick={() => props.setPage('sets')}>
            {translate('st.toSets')}
          </Button>
          <Button kind="quiet" onClick={() => props.setPage('trash')}>
            {translate('st.p.trash')}
          </Button>
        </Buttons>
        {asking && data.user && <AskAboutMoment m={asking} user={data.user} onClose={() => setAsking(null)} />}
      </>
    );
  } else if (props.page === 'sets') {
    body = (
      <>
        <Buttons>
          <Button kind="primary" onClick={() => setMaking(true)}>
            {translate('st.newSet')}
          </Button>
        </Buttons>
        <p className="mt-lede">{translate('st.setsLead')}</p>
        {data.sets.sets.length === 0 && <Empty>{translate('st.noSets')}</Empty>}
        {data.sets.sets.map((s) => {
          const list = setMoments(s, data.moments);
          return (
            <section key={s.id} className="mt-group">
              <h2 className="set-label">{s.name}</h2>
              {list.length === 0 ? (
                <Empty>{translate('st.setEmpty')}</Empty>
              ) : (
                <ul className="mt-list">
                  {list.map((m) =>
                    row(
                      m,
                      [m.courseTitle, m.origin !== 'note' && m.words.trim() ? `“${firstLine(m.words, 120)}”` : '', shortDay(m.at)].filter(Boolean).join(' · '),
                      [
                        ...(m.origin !== 'note' ? [{ label: translate('st.open'), action: () => props.open(m.room, m.id) }] : []),
                        { label: translate('studio7.writeAbout'), action: () => write(m) },
                        { label: translate('st.fromSet', { set: s.name }), action: () => void pages.changeSets(toggleInSet(ref.current.sets, s.id, m)) },
                      ],
                      () => press(m),
                    ),
                  )}
                </ul>
              )}
              <button
                type="button"
                className="link"
                onClick={async () => {
                  if (await confirmDialog(translate('st.removeSetAsk', { set: s.name }), translate('st.removeSet')))
                    void pages.changeSets({ v: 1, sets: ref.current.sets.sets.filter((x) => x.id !== s.id) });
                }}
              >
                {translate('st.removeSet')}
              </button>
            </section>
          );
        })}
        {making && (
          <NewSetDialog
            onClose={() => setMaking(false)}
            onMake={(name) => {
              setMaking(false);
              void pages.changeSets({ v: 1, sets: [...ref.current.sets.sets, newSet(name, Date.now())] });
            }}
          />
        )}
      </>
    );
  } else {
    body = !data.user && !data.loaded ? (
      <Loading />
    ) : data.trash.length === 0 ? (
      <Empty>{translate('st.trashEmpty')}</Empty>
    ) : (
      <>
        <p className="mt-lede">{translate('st.trashLead')}</p>
        <ul className="mt-list">
          {data.trash.map((m) =>
            row(
              m,
              [m.courseTitle, m.words.trim() ? `“${firstLine(m.words, 120)}”` : '', typeof m.trashed === 'number' ? translate('st.movedAt', { when: shortDay(m.trashed, true) }) : '']
                .filter(Boolean)
                .join(' · '),
              [
                { label: translate('st.putBack'), action: () => void pages.putBack(m) },
                'hr',
                {
                  label: translate('st.letGo'),
                  action: async () => {
                    if (await confirmDialog(translate('st.letGoAsk'), translate('st.letGo'))) await pages.letGo(m);
                  },
                },
              ],
              () => void pages.putBack(m),
              `${rowTitle(m)}: ${translate('st.putBack')}`,
            ),
          )}
        </ul>
        <Buttons>
          <Button kind="quiet" onClick={() => void pages.allBack()}>
            {translate('st.allBack')}
          </Button>
        </Buttons>
      </>
    );
  }

  return (
    <Page title={translate(title)} sub={translate(sub)} back={{ label: translate('pl.studio'), onClick: props.back }}>
      <div className="mt-page" data-page={props.page}>
        {lines}
        {body}
      </div>
    </Page>
  );
}

function NewSetDialog({ onClose, onMake }: { onClose: () => void; onMake: (name: string) => void }) {
  const [name, setName] = useState('');
  return (
    <Dialog title={translate('st.newSet')}>
      <label className="v3-field">
        <span>{translate('st.setName')}</span>
        <input value={name} maxLength={80} placeholder={translate('st.setHint')} onChange={(e) => setName(e.target.value)} autoFocus />
      </label>
      <DialogFoot>
        <Button kind="quiet" onClick={onClose}>
          {translate('common.cancel')}
        </Button>
        <Button kind="primary" disabled={!name.trim()} onClick={() => onMake(name)}>
          {translate('st.makeSet')}
        </Button>
      </DialogFoot>
    </Dialog>
  );
}

/** The moment's card for asking about it: its picture is read once, then the steps of help are offered. */
function AskAboutMoment({ m, user, onClose }: { m: ShownMoment; user: string; onClose: () => void }) {
  const state = useStudio((s) => s.state);
  const moment = useMemo(() => readMoment(m), [m]);
  const [picture, setPicture] = useState<string | null | undefined>(undefined);
  useEffect(() => {
    let alive = true;
    caughtPicture({ user, room: m.room, id: m.id }).then(
      (p) => alive && setPicture(typeof p === 'string' && p ? p : null),
      () => alive && setPicture(null),
    );
    return () => {
      alive = false;
    };
  }, [user, m.room, m.id]);
  return (
    <Dialog title={translate('fx14.askAbout')} className="mt-ask">
      {moment && (picture === undefined ? <Loading /> : <MomentAsk moment={moment} picture={picture} site={siteBase(state)} onOpenSource={openLessonsAt} />)}
      <DialogFoot>
        <Button kind="quiet" onClick={onClose}>
          {translate('ask.close')}
        </Button>
      </DialogFoot>
    </Dialog>
  );
}
