// The sign-out card Home opens on "kelm-signout-ask": what leaves the computer, the outbox line, and on the person's
// own computer the choices to sign out everywhere and to remove their work (removing the work signs out everywhere).
// Unticked, only this environment's sign-in goes; a shared computer always signs out everywhere and takes the work.
import { useEffect, useState } from 'react';
import { translate } from '../i18n/lang';
import { Dialog, DialogFoot, useStudio, ErrorLine } from './kit3';
import { whenPending } from './pending';
import { outboxWaitingText } from './outbox';
import { signOut } from './shell';

export function useSignOutAsk(): [boolean, () => void] {
  const [open, setOpen] = useState(false);
  useEffect(() => whenPending('kelm-signout-ask', () => setOpen(true)), []);
  return [open, () => setOpen(false)];
}

export function SignOutCard({ onClose }: { onClose: () => void }) {
  const shared = useStudio((s) => s.sharedPC);
  const busy = useStudio((s) => s.signingOut);
  const [outbox, setOutbox] = useState<string | null>(null);
  const [removeWork, setRemoveWork] = useState(false);
  const [everywhereAsked, setEverywhere] = useState(false);
  const everywhere = shared || removeWork || everywhereAsked;
  // A failed sign-out leaves the person signed in: the card says so and offers to try again or stay.
  const [failed, setFailed] = useState(false);
  useEffect(() => {
    let live = true;
    void outboxWaitingText().then((t) => live && setOutbox(t));
    return () => {
      live = false;
    };
  }, []);
  const go = () => {
    setFailed(false);
    void signOut({ everywhere, removeWork: shared || removeWork }).then(
      (done) => (done ? onClose() : setFailed(true)),
      () => setFailed(true),
    );
  };
  return (
    <Dialog title={translate(everywhere ? 'home.soTitle' : 'so.titleHere')} className="signout-card" alert>
      <p>{translate(shared ? 'studio7.soText' : 'a13.soOwn')}</p>
      {outbox && <p className="so-outbox">{outbox}</p>}
      {!shared && (
        <label className="so-everywhere">
          <input
            type="checkbox"
            checked={everywhere}
            disabled={busy || removeWork}
            onChange={(e) => setEverywhere(e.target.checked)}
          />{' '}
          {translate('so.everywhere')}
          <small>{translate('so.everywhereList')}</small>
        </label>
      )}
      {!shared && (
        <label className="so-remove">
          <input type="checkbox" checked={removeWork} disabled={busy} onChange={(e) => setRemoveWork(e.target.checked)} />{' '}
          {translate('a13.alsoRemove')}
          <small>{translate('a13.alsoRemoveList')}</small>
        </label>
      )}
      {failed && (
        <ErrorLine className="so-failed">
          {translate('so.still')}
        </ErrorLine>
      )}
      <DialogFoot>
        {/* Staying is the safe answer, so it has the focus first. */}
        <button type="button" className="pane-btn" data-dismiss="" disabled={busy} onClick={onClose} autoFocus>
          {translate(failed ? 'so.stay' : 'common.cancel')}
        </button>
        <button type="button" className="pane-btn danger" data-act="sign-out-go" disabled={busy} onClick={go}>
          {busy ? translate('home.soBusy') : failed ? translate('so.retry') : translate(!shared && removeWork ? 'a13.soGoRemove' : everywhere ? 'home.soGo' : 'home.soLink')}
        </button>
      </DialogFoot>
    </Dialog>
  );
}
