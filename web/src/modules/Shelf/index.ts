// The precedent shelf of a course room, and the Send to lab dialog the Easels open.
export { Shelf, type ShelfProps } from './Shelf';
export { LabDialog, type LabDialogProps } from './LabDialog';
export { citationLine, reuseClass, type ShelfItem, type Reuse } from '../../frame/shelf';
export { MyDataCopy } from './MyDataCopy';

// What this module offers other screens, loaded for them by the App.
declare module '../../frame/parts' {
  interface Parts {
    LabDialog: typeof import('./LabDialog').LabDialog;
    MyDataCopy: typeof import('./MyDataCopy').MyDataCopy;
    Shelf: typeof import('./Shelf').Shelf;
  }
}
