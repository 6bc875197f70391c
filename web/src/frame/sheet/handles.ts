// What a drawing screen lends the room around it: the room's ideas (sheets branched from one another) and the
// vector easel's sheet.
export interface IdeasModel {
  list: { key: string; letter: string }[];
  active: string;
  aside: number;
  switchTo(key: string): void;
  branch(sceneText: string): void;
  sideBySide(): void;
}

export interface VectorHandle {
  /** The sheet text when something is drawn, else none. */
  sheet(): string | null;
}
