// The studio bar at the foot of the shell page, and inline in a lesson room and over a tool view: the dock and
// screen chips, the destination, the field and its lists, the about row, receipts, Ask answers and the outbox panel.
import './StudioBar.css';
import { useEffect, useRef, useState, type KeyboardEvent as ReactKeyboardEvent } from 'react';
import { translate } from '../../i18n/lang';
import { useStore } from '../../frame/kit3';
import { studioBar } from '../../frame/bar/shellBar';
import { barViews, type InlineWhere } from '../../frame/bar/inline';
import { answerIsQuiet } from '../../frame/bar/answerSummary';
import { busyCourseSet } from '../../frame/pageHelpers';
import { voiceHint, voicePlatform } from '../../frame/dictation';
import type { Bar } from '../../frame/bar/model';
import { BLUR_CLOSE_MS, shownField, slashKeyOn, useBar, useBarHeight, useFittedPlaceholder, useShellContext, useShownField, useSlashKey } from './barHooks';
import { AnswerPanel, ChipButton, Lists, OutboxPanel, Peek, QuietAnswer, ReceiptLine } from './barParts';

export { setSlashKey, slashKeyOn } from './barHooks';

/** The studio bar of the shell page, with the bar's companion: the live region, the "/" key and the page's
 * application context. While a screen shows the bar inline, the page's own bar steps aside. */
export function StudioBar() {
  const bar = studioBar;
  useShellContext(bar);
  const s = useBar(bar);
  const inline = useStore(barViews, (v) => v.inline);
  useSlashKey(bar);
  useEffect(() => bar.setFocusField(() => shownField()?.focus()), [bar]);
  if (!s.app?.signedIn) return null;
  return (
    <>
      {inline === 0 && <BarView bar={bar} where="page" />}
      <div className="sbar-said" aria-live="polite">
        {s.said}
      </div>
    </>
  );
}

/** The bar inline in a lesson room or over a tool view. */
function InlineStudioBar({ where }: { where: InlineWhere }) {
  const s = useBar(studioBar);
  if (!s.app?.signedIn) return null;
  return <BarView bar={studioBar} where={where} />;
}

/** A lesson room's side panel shows the answer of the bar in that room: quietly, as one line, while the lecture
 * plays, until the person asks to see it. */
function RoomAnswerPanel({ quiet }: { quiet: boolean }) {
  const s = useBar(studioBar);
  const [shown, setShown] = useState<number | null>(null);
  if (!studioBar.context().room) return null;
  const answer = s.answer;
  return (
    <div className="sbar-room-answer">
      {answer && answerIsQuiet(answer, quiet, shown) ? <QuietAnswer bar={studioBar} answer={answer} show={() => setShown(answer.n)} /> : <AnswerPanel bar={studioBar} />}
    </div>
  );
}

barViews.set({ Inline: InlineStudioBar, RoomAnswer: RoomAnswerPanel });

/** The note line under the page bar: what finding does, that the person must choose, or where the words go. */
function noteLine(bar: Bar, s: ReturnType<Bar['get']>): string {
  if (s.finding) return s.open ? '' : translate('sbar.hintFind');
  const { dest, mustChoose } = bar.destinations();
  if (!dest) return '';
  if (mustChoose) return translate('fr3.note.choose');
  const sub = dest.subText ?? translate(dest.sub, dest.vars);
  return dest.id === 'me' && !dest.subText ? translate('fr3.note.local', { sub }) : sub;
}

/** The open bar's about row: what the words will be about, with a way to remove it, or the screen's offer of it. */
function AboutRow({ bar }: { bar: Bar }) {
  const s = useBar(bar);
  if (s.finding) return <p className="sbar-about">{translate('sbar.f.find')}</p>;
  const ab = bar.about();
  const now = bar.context().aboutNow;
  if (!ab && !(now && !s.sel)) return null;
  return (
    <div className="sbar-about">
      {ab && (
        <>
          <span>{translate('sbar.about')}</span>
          <span className="sbar-chip-dot" style={{ background: ab.hue }} aria-hidden="true" />
          <b>{ab.label}</b>
          <button
            type="button"
            className="page-back"
            onClick={() => {
              bar.patch({ sel: null, aboutOff: true });
              bar.focusField();
            }}
          >
            {translate('sbar.notAbout')}
          </button>
        </>
      )}
      {now && !s.sel && (
        <button type="button" className="page-back" onClick={() => now.run()}>
          {now.label}
        </button>
      )}
    </div>
  );
}

function BarView({ bar, where }: { bar: Bar; where: 'page' | InlineWhere }) {
  const s = useBar(bar);
  const field = useRef<HTMLTextAreaElement>(null);
  const foot = useRef<HTMLDivElement>(null);
  // The close after a blur waits a moment; it never outlives the bar.
  const blurTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  useEffect(() => () => clearTimeout(blurTimer.current), []);
  useShownField(field);
  useEffect(() => {
    if (s.open && field.current && document.activeElement !== field.current && !s.outbox && !s.peek) field.current.focus();
  }, [s.open, s.outbox, s.peek]);
  useBarHeight(foot, where === 'page');
  const placeholder = useFittedPlaceholder(field, bar.placeholder(), !s.open);
  const { list, dest, mustChoose } = bar.destinations();
  const name = dest ? bar.displayName(dest) : '';
  const ctx = bar.context();
  // In a room with its context the answer shows in the room's side panel.
  const answerBeside = where === 'room' && !!ctx.room;
  const ab = bar.about();

  const rowsLength = () => (s.finding ? bar.findRows().length : s.menu === 'slash' ? bar.slashRows().length : 0);
  const onKey = (e: ReactKeyboardEvent<HTMLTextAreaElement>) => {
    if ((e.key === 'ArrowDown' || e.key === 'ArrowUp') && rowsLength() > 0) {
      e.preventDefault();
      const n = rowsLength();
      bar.patch({ mi: (s.mi + (e.key === 'ArrowDown' ? 1 : n - 1)) % n });
    } else if (e.key === 'Enter' && !e.shiftKey && !e.nativeEvent.isComposing) {
      e.preventDefault();
      if (s.menu === 'slash') {
        const row = bar.slashRows()[s.mi];
        if (row) return bar.runAction(row);
        bar.patch({ menu: null });
      }
      void bar.send();
    } else if (e.key === 'Escape') {
      e.preventDefault();
      bar.escape();
    }
    bar.keyDown(e.key, { ctrl: e.ctrlKey, meta: e.metaKey, alt: e.altKey });
  };
  const voice = voiceHint(translate, s, voicePlatform(navigator.userAgent));
  const hint = bar.hintLine();
  const chips = s.open ? [] : bar.chips();
  const slashOn = slashKeyOn();
  const note = where === 'page' ? noteLine(bar, s) : '';
  return (
    <div
      className={where === 'page' ? 'sbar' : 'sbar is-inline'}
      data-where={where}
      data-open={s.open}
      data-finding={s.finding}
      ref={foot}
      onBlur={() => {
        clearTimeout(blurTimer.current);
        blurTimer.current = setTimeout(() => {
          const at = document.activeElement;
          if (!at?.closest('.sbar, .sbar-inspector')) bar.closeIfIdle();
        }, BLUR_CLOSE_MS);
      }}
    >
      {s.outbox && <OutboxPanel bar={bar} />}
      <div className="sbar-layers">
        {where === 'page' && <Peek bar={bar} />}
        {!answerBeside && <AnswerPanel bar={bar} />}
        <Lists bar={bar} />
        <ReceiptLine bar={bar} />
      </div>
      {s.open && <AboutRow bar={bar} />}
      <div className="sbar-foot">
        {chips.length > 0 && (
          <div className="sbar-dock" role="toolbar" aria-label={translate('sbar.dock')}>
            {chips.map((c) => (
              <ChipButton key={c.kind === 'dock' ? c.item : c.chip.key} bar={bar} chip={c} where={where} />
            ))}
          </div>
        )}
        {!s.finding && list.length > 0 && (
          <button
            type="button"
            className="sbar-to"
            aria-label={dest && !mustChoose ? translate('r2.to.label', { to: name, sub: translate(dest.sub, dest.vars) }) : translate('r2.to.choose')}
            onClick={() => bar.patch({ menu: s.menu === 'to' ? null : 'to', text: s.text === '/' ? '' : s.text })}
          >
            {translate('bp.to')} <b>{dest && !mustChoose ? name : translate('bp.choose')}</b>
          </button>
        )}
        <textarea
          ref={field}
          className="sbar-field"
          rows={1}
          value={s.text}
          placeholder={placeholder}
          aria-label={s.finding ? translate('sbar.f.find') : dest ? (ab ? translate('sbar.fieldToAbout', { to: name, about: ab.label }) : translate('sbar.fieldTo', { to: name })) : translate('sbar.label')}
          spellCheck={!s.finding}
          aria-describedby={voice ? 'sbar-voice' : undefined}
          onFocus={() => bar.openWithHint()}
          onMouseDown={() => bar.openWithHint()}
          onChange={(e) => bar.input(e.target.value, (e.nativeEvent as InputEvent).inputType ?? '')}
          onKeyDown={onKey}
        />
        {!s.text && slashOn && !s.open && (
          <kbd className="sbar-slash" title={translate('sbar.slashKey')}>
            /
          </kbd>
        )}
        {!s.finding && (
          <button
            type="button"
            className="sbar-plus"
            title={`${translate('fr3.bar.plus')} (/)`}
            onClick={() => {
              if (!s.text) bar.setText('/');
              bar.patch({ menu: 'slash', open: true });
              field.current?.focus();
            }}
          >
            /
          </button>
        )}
        {!s.finding && (
          <button
            type="button"
            className="sbar-mic"
            aria-pressed={s.listening}
            onClick={() => {
              bar.mic();
              const f = field.current;
              f?.focus();
              if (f && bar.get().listening) f.setSelectionRange(f.value.length, f.value.length);
            }}
          >
            {translate('speak.speak')}
          </button>
        )}
        {ctx.catch && !s.finding && (
          <button type="button" className="sbar-catch" title={translate('sbar.catchTitle')} onClick={() => ctx.catch?.()}>
            {translate('sbar.catchTitle')}
          </button>
        )}
        <button type="button" className="sbar-send pane-btn is-primary" disabled={!s.text.trim()} onClick={() => void bar.send()}>
          {s.finding ? translate('sbar.go') : dest && !mustChoose ? translate('sbar.sendTo', { to: name }) : translate('sbar.send')}
        </button>
      </div>
      {hint.text && (
        <p className="sbar-hint" role={hint.alert ? 'alert' : undefined}>
          {hint.text}
        </p>
      )}
      {voice && (
        <p className="sbar-hint" id="sbar-voice">
          {voice}
        </p>
      )}
      {[...busyCourseSet()].slice(0, 2).map((slug) => (
        <p key={slug} className="sbar-busy">
          {translate('fr3.run', { course: s.app?.courseTitle?.(slug) ?? slug })}
        </p>
      ))}
      {s.open && <p className="sbar-keys">{translate(s.finding ? 'sbar.hintFind' : 'sbar.hint')}</p>}
      {note && <p className="sbar-note">{note}</p>}
    </div>
  );
}
