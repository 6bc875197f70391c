// The side of the lesson room under the lesson: the lesson's control (play, back, loop, the page player's captions and
// speed) with its timed text, and Up next.
import type { RefObject } from 'react';
import { translate } from '../../i18n/lang';
import { lessonIdOf, SPEEDS, type PlayerCommand, type PlayerMoment } from '../../frame/player';
import type { RoomMoments } from '../../frame/useRoomMoments';
import type { LessonMoment } from './control';
import { LectureThread, type Lecture } from './Lecture';
import type { SentMoment } from './sentMoments';
import type { RoomState } from './roomModel';
import { writeKey } from './storage';
import { currentLine, type Line } from './thread';
import type { UpNextEntry } from './upnext';

export interface LessonControlProps {
  shellMode: boolean;
  moment: LessonMoment | null;
  playerMoment: PlayerMoment | null;
  play(): Promise<void>;
  pause(): Promise<void> | void;
  seek(t: number): void;
  loop: RoomState['loop'];
  toggleLoop(): Promise<void>;
  note: RoomState['note'];
  lecture: Lecture;
  cc: boolean;
  setCc(on: boolean): void;
  speed: number;
  setSpeed(rate: number): void;
  player: RefObject<((c: PlayerCommand) => void) | null>;
  setChosePage(chose: boolean): void;
  ccLines: Line[];
  dock: RoomMoments;
  info: RoomState['info'];
  lessonUrl: string;
  noPane: boolean;
  passages: RoomState['passages'];
  lines: Line[];
  at: number;
  /** What was sent from this lesson, for its thread. */
  sent: readonly SentMoment[];
}

export function LessonControl({ shellMode, moment, playerMoment, play, pause, seek, loop, toggleLoop, note, lecture, cc, setCc, speed, setSpeed, player, setChosePage, ccLines, dock, info, lessonUrl, noPane, passages, lines, at, sent }: LessonControlProps) {
  return (
    <section className="room-control" aria-label={translate('lr.captions')}>
      <div className="v3-btns">
        {(shellMode ? playerMoment?.playing : moment?.playing) ? (
          <button type="button" className="pane-btn" onClick={() => void pause()}>
            {translate('lr.pause')}
          </button>
        ) : (
          <button type="button" className="pane-btn" onClick={() => void play()}>
            {translate('lr.play')}
          </button>
        )}
        <button type="button" className="pane-btn" onClick={() => seek((moment?.t ?? 0) - 10)}>
          {translate('lr.back10')}
        </button>
        <button type="button" className="pane-btn" aria-pressed={loop !== null} onClick={() => void toggleLoop()}>
          {translate(loop ? 'lr.loopOff' : 'lr.loop')}
        </button>
      </div>
      {note && (
        <p className="set-note" role="status">
          {translate(note)}
          {note === 'rm.soundOff' && (
            <button type="button" className="pane-btn" onClick={() => void play()}>
              {translate('lr.unmute')}
            </button>
          )}
        </p>
      )}
      {lecture.state === 'failed' && <p className="set-note">{translate('lp.failed')}</p>}
      {shellMode && (
        <div className="v3-btns">
          <button
            type="button"
            className="pane-btn"
            aria-pressed={cc}
            onClick={() => {
              setCc(!cc);
              writeKey('kelm-room-cc', cc ? '0' : '1');
            }}
          >
            {translate('lp.cc')}
          </button>
          <span role="group" aria-label={translate('lp.speed')}>
            {SPEEDS.map((r) => (
              <button
                key={r}
                type="button"
                className="pane-btn"
                aria-pressed={speed === r}
                onClick={() => {
                  setSpeed(r);
                  player.current?.({ func: 'setPlaybackRate', args: [r] });
                }}
              >
                {`${r}×`}
              </button>
            ))}
          </span>
          <button type="button" className="pane-btn" onClick={() => setChosePage(true)}>
            {translate('lp.backToLesson')}
          </button>
        </div>
      )}
      {shellMode && cc && playerMoment && (
        <p className="lecture-cc" aria-live="polite">
          {ccLines[currentLine(ccLines, playerMoment.t)]?.[1] ?? ''}
        </p>
      )}
      {shellMode && lecture.details ? (
        <LectureThread
          details={lecture.details}
          lang={Object.keys(lecture.details.captions)[0] ?? ''}
          position={playerMoment?.t ?? 0}
          moments={dock.state.list.filter((m) => lessonIdOf(m.place.url) === lessonIdOf(info?.url ?? lessonUrl))}
          sent={sent}
          onSeek={seek}
        />
      ) : noPane ? (
        <p className="set-note">{translate('lr.noPane')}</p>
      ) : passages && lines.length === 0 ? (
        <p className="set-note">{translate('lr.noText')}</p>
      ) : (
        <ol className="room-lines" lang={passages?.lang || undefined}>
          {lines.map(([t, text], i) => (
            <li key={`${t}-${i}`} aria-current={i === at ? 'true' : undefined}>
              <button type="button" className="room-line" onClick={() => seek(t)}>
                {text}
              </button>
            </li>
          ))}
        </ol>
      )}
    </section>
  );
}

export interface UpNextProps {
  said: RoomState['said'];
  undoQueue(list: UpNextEntry[]): void;
  queued: UpNextEntry[];
  comingUp: UpNextEntry[];
  openLesson(entry: UpNextEntry): void;
  putInQueue(entry: UpNextEntry, where: 'next' | 'later'): void;
}

export function UpNext({ said, undoQueue, queued, comingUp, openLesson, putInQueue }: UpNextProps) {
  return (
    <section className="room-upnext" aria-label={translate('lr.upNext')}>
      <h2 className="set-label">{translate('lr.upNext')}</h2>
      {said && (
        <p className="set-note" role="status">
          {said.text}{' '}
          {said.undo && (
            <button type="button" className="pane-btn" onClick={() => undoQueue(said.undo!)}>
              {translate('hd.undo')}
            </button>
          )}
        </p>
      )}
      {queued.length > 0 && <h3 className="set-label">{translate('lr.youAdded')}</h3>}
      <ul>
        {queued.map((e) => (
          <li key={e.url}>
            <button type="button" className="room-line" onClick={() => openLesson(e)}>
              {e.title}
            </button>
          </li>
        ))}
      </ul>
      {comingUp.length > 0 && <h3 className="set-label">{translate('lr.fromCourse')}</h3>}
      <ul>
        {comingUp.map((l) => (
          <li key={l.url}>
            <button type="button" className="room-line" onClick={() => openLesson(l)}>
              {l.title}
            </button>
            <button type="button" className="pane-btn" onClick={() => putInQueue(l, 'next')}>
              {translate('lr.playNext')}
            </button>
            <button type="button" className="pane-btn" onClick={() => putInQueue(l, 'later')}>
              {translate('lr.playLater')}
            </button>
          </li>
        ))}
      </ul>
      <p className="set-note">{translate('lr.neverAuto')}</p>
    </section>
  );
}
