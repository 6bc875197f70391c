// "Pin your sheet · {left} left": the pin a student's drawing screens (the Easel, the Markup screen) offer while the
// course's charrette runs. It hides itself when no charrette runs or its time is up.
import { translate } from '../../i18n/lang';
import type { CharrettePin } from '../../frame/pinUps';
import { activities } from './api';
import { useSecondClock } from './hooks';
import { charretteLeft, clockText } from './rules';
import { useCharrette } from './Start';

/** The pin's default title: the brief's first 80 characters (whole code points, so no character is cut in two). */
export const charretteTitle = (brief: string) => [...brief].slice(0, 80).join('');

export interface CharretteButtonProps {
  slug: string;
  disabled?: boolean;
  /** Called with the charrette to pin to and the default title of the pin. */
  open(charrette: CharrettePin, title: string): void;
}

export function CharretteButton({ slug, disabled = false, open }: CharretteButtonProps) {
  const { charrette } = useCharrette(slug);
  const now = useSecondClock(!!charrette);
  if (!charrette) return null;
  const left = charretteLeft(charrette, now, activities.get(slug)?.skew ?? 0);
  if (left <= 0) return null;
  // The live state names a charrette by its brief and end; the end stands for its id.
  return (
    <button
      type="button"
      className="pane-btn"
      data-act="charrette-pin"
      disabled={disabled}
      onClick={() => open({ id: String(charrette.end), title: charrette.brief }, charretteTitle(charrette.brief))}
    >
      {translate('r2.char.pinLeft', { left: clockText(left) })}
    </button>
  );
}
