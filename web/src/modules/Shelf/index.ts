// The precedent shelf of a course room, and the Send to lab dialog the Easels open.
export { Shelf, type ShelfProps } from './Shelf';
export { LabDialog, type LabDialogProps } from './LabDialog';
export { citationLine, reuseClass, type ShelfItem, type Reuse } from './shelf';
export { MyDataCopy } from './MyDataCopy';
