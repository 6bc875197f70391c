// The undo service shared by every screen.
export { push, notice, canUndo, undo, undoCount, clearUndo, installUndoKeys, isUndoKey, toastStore, setUndoClock, type Toast, type UndoEntry } from './undo';
export { UndoToast } from './UndoToast';
