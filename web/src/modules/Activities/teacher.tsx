// The teacher's buttons on a running activity: unfold an exquisite corpse, and end it after the question.
import { useState } from 'react';
import { translate } from '../../i18n/lang';
import { confirmDialog } from '../../frame/kit3';
import { activityCalls, ACT_ERRORS } from './api';
import type { Activity } from './rules';
import { errorText } from '../../frame/apiCore';

/** One call at a time: its failure shown through `onError`, the activity read again either way. */
export function useRun(onError: (text: string) => void, reread: () => void) {
  const [busy, setBusy] = useState(false);
  const run = async (call: () => Promise<unknown>) => {
    setBusy(true);
    onError('');
    try {
      await call();
    } catch (e) {
      onError(errorText(e, ACT_ERRORS));
    } finally {
      setBusy(false);
      reread();
    }
  };
  return { busy, run };
}

export function TeacherButtons({ slug, activity, onError, reread }: { slug: string; activity: Activity; onError: (text: string) => void; reread: () => void }) {
  const { busy, run } = useRun(onError, reread);
  return (
    <>
      {activity.kind === 'corpse' && !activity.unfolded && (
        <button type="button" className="pane-btn" disabled={busy} onClick={() => void run(() => activityCalls.unfold(slug))}>
          {translate('act.unfold')}
        </button>
      )}
      <button
        type="button"
        className="pane-btn"
        data-act="end"
        disabled={busy}
        onClick={() => void confirmDialog(translate('act.endAsk')).then((yes) => void (yes && run(() => activityCalls.end(slug))))}
      >
        {translate('act.endNow')}
      </button>
    </>
  );
}
