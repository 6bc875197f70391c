// The menu button that the header strip carries on hosts without a menu bar.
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
