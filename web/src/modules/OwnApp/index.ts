// The root module of a studio-owned window, and the panel frame that the shell page draws its panels in.
export { OwnApp, OWN_KINDS, OWN_FLUSH_CAP, registerOwnScreen, reportOwnNote, answerOwnFlush, ownEaselId, ownEaselRoom, type OwnKind, type OwnScreenProps, type Me } from './OwnApp';
export { PanelFrame, PanelAway, type PanelFrameProps, type PanelControl } from './PanelFrame';
export { panels, createPanels, installPanelKeys, panelKey, usePanel, type Panels, type PanelView, type Who } from './panelStore';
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
