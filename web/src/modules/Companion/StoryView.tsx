// The design story of one course room: the kept moments and added Desk snapshots in time order, turning points,
// before-and-after pairs, and the story saved as a file of the person's own words and drawings.
import { useEffect, useState } from 'react';
import { currentLanguage, currentLocale, translate } from '../../i18n/lang';
import { kindLabel } from './CritPage';
import { dateFormat } from './dates';
import { addPair, deskKey, PAIR_LINE_MAX, PAIRS_MAX, DESK_MAX, putDesk, readDeskPicks, removePair, storyHasContent, storyHtml, storyTimeline, takeDeskOut, toggleTurning, type DeskPick, type StoryEntry, type StoryMoment, type StoryPage } from './story';
import { caughtPicture } from '../../frame/core/caught';
import { deskMoment, deskMoments } from '../../frame/core/deskPictures';
import { ErrorLine } from '../../frame/kit3';

export interface StoryViewProps {
  room: string;
  rooms: readonly { room: string; title: string }[];
  choose: (room: string) => void;
  moments: readonly StoryMoment[];
  user: string;
  page: StoryPage;
  change: (edit: (p: StoryPage) => StoryPage) => void;
  open?: (room: string, id: string) => void;
  forget: () => void;
  /** Saves the story file; answers the status to show, or null. */
  saveFile: (html: string, room: string) => Promise<string | null>;
  status: string;
}

const DESK_SHOWN = 12;
const when = (ms: number) => dateFormat(currentLocale(), { weekday: 'short', day: 'numeric', month: 'short', hour: '2-digit', minute: '2-digit' }).format(ms);
const toolName = (tool: string) => tool.charAt(0).toUpperCase() + tool.slice(1);

export function entryLabel(e: StoryEntry): string {
  return 'moment' in e ? kindLabel(e.moment) : translate('story.desk', { tool: toolName(e.desk.tool) });
}

export function StoryView(props: StoryViewProps) {
  const { page, room, change } = props;
  const timeline = storyTimeline(props.moments, room, page);
  const [pictures, setPictures] = useState<Record<string, string>>({});
  const [picking, setPicking] = useState<string | null>(null);
  const [pairing, setPairing] = useState<{ first: string; second: string; line: string; refused: boolean } | null>(null);
  const [desk, setDesk] = useState<DeskPick[] | null>(null);
  const [status, setStatus] = useState('');

  // Each entry's picture is asked for once while the entries stay the same.
  const entryKeys = timeline.map((e) => e.key).join(',');
  useEffect(() => {
    let live = true;
    for (const e of timeline) {
      const asked =
        'moment' in e
          ? caughtPicture({ user: props.user, room: e.moment.room, id: e.moment.id })
          : deskMoment(room, e.desk.tool, e.desk.at);
      asked.then(
        (p) => live && typeof p === 'string' && setPictures((all) => ({ ...all, [e.key]: p })),
        () => undefined,
      );
    }
    return () => void (live = false);
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [entryKeys, props.user, room]);

  useEffect(() => {
    if (desk === null) return;
    let live = true;
    for (const d of desk)
      deskMoment(room, d.tool, d.at).then(
        (p) => live && typeof p === 'string' && setPictures((all) => ({ ...all, [deskKey(d)]: p })),
        () => undefined,
      );
    return () => void (live = false);
  }, [desk, room]);

  const chooseRoom = (r: string) => {
    setPicking(null);
    setPairing(null);
    setDesk(null);
    props.choose(r);
  };

  const openDesk = () =>
    deskMoments(room).then(
      (list) => setDesk(readDeskPicks(list).slice(-DESK_SHOWN).reverse()),
      () => setDesk([]),
    );

  const keepPair = () => {
    if (!pairing) return;
    const next = addPair(page, timeline, pairing.first, pairing.second, pairing.line);
    if (!next) return setPairing({ ...pairing, refused: true });
    change(() => next);
    setPairing(null);
  };

  async function saveFile(): Promise<void> {
    const title = props.rooms.find((r) => r.room === room)?.title ?? room;
    const html = storyHtml({ lang: currentLanguage(), courseTitle: title, timeline, page, pictures, t: translate, when, label: entryLabel });
    setStatus('');
    const said = await props.saveFile(html, room);
    if (said) setStatus(said);
  }

  const at = new Map(timeline.map((e) => [e.key, e]));
  const timeOf = (k: string) => (at.has(k) ? when(at.get(k)!.at) : '?');
  const picture = (k: string, alt: string) => (pictures[k] ? <img src={pictures[k]} alt={alt} width={120} /> : <span className="qovi-frame" />);
  const altOf = (e: StoryEntry) => ('moment' in e ? translate('qovi.pictureAlt', { where: e.moment.place.title || e.moment.courseTitle }) : translate('story.deskAlt', { tool: toolName(e.desk.tool) }));
  const inStory = new Set(page.desk.map(deskKey));

  return (
    <section className="qovi-section qovi-story" data-story={room}>
      <h2>{translate('story.title')}</h2>
      <p className="set-note">{translate('story.sub')}</p>
      {props.rooms.length > 1 && (
        <div role="group" aria-label={translate('story.course')} className="qovi-picker">
          {props.rooms.map((r) => (
            <button key={r.room} type="button" className="pane-btn" aria-pressed={r.room === room} onClick={() => chooseRoom(r.room)}>
              {r.title}
            </button>
          ))}
        </div>
      )}
      <button type="button" className="pane-btn" disabled={timeline.length < 2 || page.pairs.length >= PAIRS_MAX || picking !== null} onClick={() => setPicking('')}>
        {translate('story.pairStart')}
      </button>
      {picking !== null && (
        <p>
          {translate('story.pickOther')}{' '}
          <button type="button" className="link-btn" onClick={() => setPicking(null)}>
            {translate('common.cancel')}
          </button>
        </p>
      )}
      <ol className="qovi-timeline">
        {timeline.map((e) => {
          const turning = page.turning.includes(e.key);
          return (
            <li key={e.key} className={turning ? 'qovi-turning' : undefined} data-entry={e.key}>
              <div>
                {when(e.at)} · {entryLabel(e)}
              </div>
              {picture(e.key, altOf(e))}
              <p>{'moment' in e ? e.moment.words.trim() || translate('qovi.noWords') : translate('story.deskNote')}</p>
              {turning && <span className="chip">{translate('story.turning')}</span>}
              <button type="button" className="pane-btn" aria-pressed={turning} onClick={() => change((p) => toggleTurning(p, e.key))}>
                {translate('story.turnButton')}
              </button>
              {picking === '' && (
                <button type="button" className="pane-btn" onClick={() => setPicking(e.key)}>
                  {translate('story.pairStart')}
                </button>
              )}
              {picking && picking === e.key && (
                <button type="button" className="pane-btn" aria-pressed onClick={() => setPicking(null)}>
                  {translate('story.pairPicked')}
                </button>
              )}
              {picking && picking !== e.key && (
                <button
                  type="button"
                  className="pane-btn"
                  onClick={() => {
                    setPairing({ first: picking, second: e.key, line: '', refused: false });
                    setPicking(null);
                  }}
                >
                  {translate('story.pairWith')}
                </button>
              )}
              {'moment' in e ? (
                props.open && (
                  <button type="button" className="pane-btn" onClick={() => props.open!(e.moment.room, e.moment.id)}>
                    {translate('qovi.open')}
                  </button>
                )
              ) : (
                <button type="button" className="pane-btn" onClick={() => change((p) => takeDeskOut(p, e.key))}>
                  {translate('story.deskRemove')}
                </button>
              )}
            </li>
          );
        })}
      </ol>
      {pairing && (
        <div className="qovi-pairbox" role="group" aria-label={translate('story.pairTitle')}>
          <h3>{translate('story.pairTitle')}</h3>
          <p>{[pairing.first, pairing.second].sort((a, b) => (at.get(a)?.at ?? 0) - (at.get(b)?.at ?? 0)).map(timeOf).join(' → ')}</p>
          <label>
            {translate('story.pairLine')}
            <input type="text" maxLength={PAIR_LINE_MAX} placeholder={translate('qovi.anyLanguage')} value={pairing.line} onChange={(ev) => setPairing({ ...pairing, line: ev.target.value.slice(0, PAIR_LINE_MAX), refused: false })} />
          </label>
          {pairing.refused && <ErrorLine>{translate('story.pairCant')}</ErrorLine>}
          <button type="button" className="pane-btn" onClick={() => setPairing(null)}>
            {translate('common.cancel')}
          </button>
          <button type="button" className="pane-btn primary" onClick={keepPair}>
            {translate('story.pairSave')}
          </button>
        </div>
      )}
      {page.pairs.length > 0 && (
        <>
          <h3>{translate('story.pairs')}</h3>
          <ul className="qovi-pairs">
            {page.pairs.map((p, i) => (
              <li key={`${p.before}-${p.after}`}>
                {picture(p.before, '')} → {picture(p.after, '')}
                <div>{`${timeOf(p.before)} → ${timeOf(p.after)}`}</div>
                {p.line.trim() && <p>{p.line}</p>}
                <button type="button" className="pane-btn" onClick={() => change((x) => removePair(x, i))}>
                  {translate('story.pairRemove')}
                </button>
              </li>
            ))}
          </ul>
        </>
      )}
      <h3>{translate('story.deskTitle')}</h3>
      <p className="set-note">{translate('story.deskSub')}</p>
      {desk === null ? (
        <button type="button" className="pane-btn" onClick={() => void openDesk()}>
          {translate('story.deskAdd')}
        </button>
      ) : (
        <div className="qovi-deskpicker">
          {desk.length === 0 && <p>{translate('story.deskNone')}</p>}
          <ul className="qovi-moments">
            {desk.map((d) => {
              const key = deskKey(d);
              const inside = inStory.has(key);
              return (
                <li key={key} className="qovi-moment">
                  {picture(key, translate('story.deskAlt', { tool: toolName(d.tool) }))}
                  <span>
                    {when(d.at * 1000)} · {toolName(d.tool)}
                  </span>
                  <button
                    type="button"
                    className="pane-btn"
                    aria-pressed={inside}
                    disabled={!inside && page.desk.length >= DESK_MAX}
                    onClick={() => change((p) => (inside ? takeDeskOut(p, key) : putDesk(p, d)))}
                  >
                    {translate(inside ? 'story.deskIn' : 'story.deskPut')}
                  </button>
                </li>
              );
            })}
          </ul>
          <button type="button" className="pane-btn" onClick={() => setDesk(null)}>
            {translate('common.close')}
          </button>
        </div>
      )}
      <div className="qovi-storyfoot">
        <button type="button" className="pane-btn" data-story-save disabled={timeline.length === 0} onClick={() => void saveFile()}>
          {translate('story.save')}
        </button>
        {storyHasContent(page) && (
          <button type="button" className="pane-btn" onClick={props.forget}>
            {translate('story.forget')}
          </button>
        )}
        <p className="set-note">{translate('story.saveNote')}</p>
        <p role="status">{status || props.status}</p>
      </div>
    </section>
  );
}
