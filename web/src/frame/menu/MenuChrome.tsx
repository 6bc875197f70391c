// The menu button and the window buttons that the header strip carries on hosts without a menu bar.
import { currentWindow } from '../../platform';
import { translate } from '../../i18n/lang';
import { drawsOwnMenu, popupAppMenu } from './appMenu';
import './menu.css';

export function AppMenuButton() {
  if (!drawsOwnMenu()) return null;
  const label = translate('nf.menu');
  return (
    <button type="button" className="app-menu-btn" data-app-menu="" aria-haspopup="menu" aria-label={label} title={`${label} (F10)`} onClick={popupAppMenu}>
      <span aria-hidden="true">☰</span>
    </button>
  );
}

const ignore = () => {};

export function WindowButtons() {
  if (!drawsOwnMenu()) return null;
  const win = currentWindow();
  return (
    <div className="win-btns" role="group" aria-label={translate('win.group')}>
      <button type="button" aria-label={translate('win.min')} title={translate('win.min')} onClick={() => void win.minimize().catch(ignore)}>
        <span aria-hidden="true">–</span>
      </button>
      <button type="button" aria-label={translate('win.max')} title={translate('win.max')} onClick={() => void win.toggleMaximize().catch(ignore)}>
        <span aria-hidden="true">□</span>
      </button>
      <button type="button" className="win-close" aria-label={translate('win.closeLabel')} title={translate('win.close')} onClick={() => void win.close().catch(ignore)}>
        <span aria-hidden="true">✕</span>
      </button>
    </div>
  );
}
