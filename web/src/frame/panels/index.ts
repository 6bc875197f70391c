// Panels: the panel frame the shell page draws its panels in, the panels' store and model, the panels opened as
// windows of their own, and what those own windows show.
export { OWN_KINDS, OWN_FLUSH_CAP, registerOwnScreen, registeredOwnScreen, ownEaselId, ownEaselRoom, type OwnKind, type OwnScreenProps, type Me } from './own';
export { PanelFrame, PanelAway, type PanelFrameProps, type PanelControl } from './PanelFrame';
export { panels, createPanels, installPanelKeys, panelKey, usePanel, useScreenPanel, type Panels, type PanelView, type Who } from './panelStore';
export {
  openPanelWindow,
  closePanelWindow,
  focusPanelWindow,
  listenPanelWindows,
  useShellPanels,
  panelScopeId,
  panelKindLabel,
  panelWindowKey,
  panelWindowRegistry,
  createRegistry,
  windowRequests,
  type PanelWindowRequest,
  type PanelTarget,
} from './panelWindows';
export { PANEL_KINDS, POLICIES, isPanelKind, panelSlot, type PanelKind, type PanelAction, type PanelState, type PanelModel, type PanelMemory, type PanelEnv } from './panelModel';
