// The studio bar at the foot of the shell page: the dock and screen chips, the destination, the field and its
// lists, receipts, Ask answers and the outbox panel.
import './StudioBar.css';
import { useEffect, useRef, type KeyboardEvent as ReactKeyboardEvent } from 'react';
import { translate } from '../../i18n/lang';
import { studioBar } from '../../frame/bar/shellBar';
import { busyCourseSet } from '../../frame/pageHelpers';
import { voiceHint, voicePlatform } from '../../frame/dictation';
import { BLUR_CLOSE_MS, slashKeyOn, useBar, useBarHeight, useFittedPlaceholder, useShellContext, useSlashKey } from './barHooks';
import { AnswerPanel, ChipButton, Lists, OutboxPanel, Peek, ReceiptLine } from './barParts';

export { setSlashKey, slashKeyOn } from './barHooks';

export function StudioBar() {
  const bar = studioBar;
  useShellContext(bar);
  const s = useBar(bar);
  const field = useRef<HTMLTextAreaElement>(null);
  const foot = useRef<HTMLDivElement>(null);
  // The close after a blur waits a moment; it never outlives the bar.
  const blurTimer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  useEffect(() => () => clearTimeout(blurTimer.current), []);
  useSlashKey(bar, field);
  useEffect(() => bar.setFocusField(() => field.current?.focus()), [bar]);
  useEffect(() => {
    if (s.open && field.current && document.activeElement !== field.current && !s.outbox && !s.peek) field.current.focus();
  }, [s.open, s.outbox, s.peek]);
  useBarHeight(foot, !!s.app?.signedIn);
  const placeholder = useFittedPlaceholder(field, bar.placeholder(), !s.open);
  if (!s.app?.signedIn) return null;
  const { list, dest, mustChoose } = bar.destinations();
  const name = dest ? bar.displayName(dest) : '';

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
  return (
    <div
      className="sbar"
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
        <Peek bar={bar} />
        <AnswerPanel bar={bar} />
        <Lists bar={bar} />
        <ReceiptLine bar={bar} />
      </div>
      <div className="sbar-foot">
        {chips.length > 0 && (
          <div className="sbar-dock" role="toolbar" aria-label={translate('sbar.dock')}>
            {chips.map((c) => (
              <ChipButton key={c.kind === 'dock' ? c.item : c.chip.key} bar={bar} chip={c} />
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
          aria-label={s.finding ? translate('sbar.f.find') : dest ? translate('sbar.fieldTo', { to: name }) : translate('sbar.label')}
          spellCheck={!s.finding}
          aria-describedby={voice ? 'sbar-voice' : undefined}
          onFocus={() => bar.openWithHint()}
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
      <div className="sbar-said" aria-live="polite">
        {s.said}
      </div>
    </div>
  );
}
