// What the content area shows for a view it cannot draw for this person: why, and the way back.
import { translate } from '../../i18n/lang';
import { Page } from '../../frame/Page';
import { go } from '../../frame/nav';

/** Why a view is not drawn; each has its own sentence in the catalogues (`ns.why.<reason>`). */
export type NotShownReason = 'signedOut' | 'album' | 'place' | 'teachPlace' | 'proofRoom' | 'sealed' | 'layer';

export function NotShown({ reason }: { reason: NotShownReason }) {
  return (
    <Page title={translate('ns.title')} back={{ label: translate('nav.back') }}>
      <p data-not-shown={reason}>{translate(`ns.why.${reason}`)}</p>
      <div className="v3-btns">
        <button type="button" className="pane-btn" onClick={() => go({ kind: 'home' })}>
          {translate('ns.home')}
        </button>
      </div>
    </Page>
  );
}
