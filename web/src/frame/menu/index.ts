// The application menu: its model, the sync with the core, F10 and the chrome of hosts without a menu bar.
export { buildMenu, menuTexts, createMenuSync, shortcutOf, type MenuForm, type MenuInputs, type SubmenuModel, type MenuItemModel } from './model';
export { canTeach, useAppMenu, useMenuInputs, popupAppMenu, installMenuKey, drawsOwnMenu, currentMenuForm } from './appMenu';
export { AppMenuButton } from './MenuChrome';
