// Choosing a room file (.kelmroom): the hidden input the room's menu and Home's link share. Reading the file is the
// reel's work, loaded only once a file has been chosen.
import { useRef, useState, type Ref } from 'react';
import { translate } from '../i18n/lang';

export const ROOM_FILE_ACCEPT = '.kelmroom,application/json';

/** The hidden chooser; a chosen file goes to `onChosen`, and the same file can be chosen again. */
export function RoomFileInput({ ref, className, onChosen }: { ref: Ref<HTMLInputElement>; className?: string; onChosen(file: File): void }) {
  return (
    <input
      ref={ref}
      className={className}
      type="file"
      hidden
      accept={ROOM_FILE_ACCEPT}
      onChange={(e) => {
        const chosen = e.target.files?.[0];
        e.target.value = '';
        if (chosen) onChosen(chosen);
      }}
    />
  );
}

export type RoomFileRead<T> = { file: T } | { error: string };

/** "Open a room file": the button, its chooser, and the reader's refusal beside the button. */
export function OpenRoomFile<T>({ asLink, read, onOpen }: { asLink?: boolean; read(file: File): Promise<RoomFileRead<T>>; onOpen(file: T): void }) {
  const input = useRef<HTMLInputElement>(null);
  const [error, setError] = useState('');
  return (
    <span className="rf-open">
      <button type="button" className={asLink ? 'link-btn' : 'pane-btn'} title={translate('rf.openHint')} onClick={() => input.current?.click()}>
        {translate('rf.open')}
      </button>
      <RoomFileInput
        ref={input}
        onChosen={(chosen) => {
          setError('');
          void read(chosen).then(
            (r) => ('error' in r ? setError(r.error) : onOpen(r.file)),
            // The reader itself could not load (its chunk failed): the person still hears why.
            (e: unknown) => setError(e instanceof Error ? e.message : String(e)),
          );
        }}
      />
      {error && <span role="alert">{error}</span>}
    </span>
  );
}
