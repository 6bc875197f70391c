// Dictation: the studio does no speech work itself; the computer's own dictation types into a field, and the field
// only tells typed and pasted changes from dictated ones.
export type ChangeKind = 'paste' | 'keys' | 'voice';

const PASTE_TYPES = /^(insertFromPaste|insertFromPasteAsQuotation|insertFromDrop|insertFromYank|deleteByCut|deleteByDrag|historyUndo|historyRedo)$/;
const KEY_NAMES = new Set(['Backspace', 'Delete', 'Enter', 'Tab']);

/** Classes one change of the field from its input type and the last key pressed in it (or none). */
export function classifyChange(inputType: string, lastKey: string | null): ChangeKind {
  if (PASTE_TYPES.test(inputType)) return 'paste';
  if (lastKey && lastKey !== 'Process' && lastKey !== 'Unidentified' && ([...lastKey].length === 1 || KEY_NAMES.has(lastKey)))
    return 'keys';
  return 'voice';
}

export type VoicePlatform = 'mac' | 'windows' | 'other';

export function voicePlatform(userAgent: string): VoicePlatform {
  if (/Mac OS X|Macintosh/.test(userAgent)) return 'mac';
  if (/Windows/.test(userAgent)) return 'windows';
  return 'other';
}

/** The hint under the field while listening, or for words that came by voice; empty otherwise. */
export function voiceHint(
  t: (key: string) => string,
  state: { listening: boolean; voiced: boolean },
  platform: VoicePlatform,
): string {
  if (state.listening) {
    const how = platform === 'mac' ? 'speak.hintMac' : platform === 'windows' ? 'speak.hintWin' : 'speak.hintOther';
    return `${t(how)} ${t('speak.never')}`;
  }
  return state.voiced ? t('speak.fromVoice') : '';
}

export interface DictationState {
  listening: boolean;
  voiced: boolean;
}

/** The state after one change of a field: typed and pasted changes end listening; dictated ones make the words voiced. */
export function afterChange(state: DictationState, text: string, inputType: string, lastKey: string | null): DictationState {
  const kind = classifyChange(inputType, lastKey);
  return {
    listening: kind === 'voice' && state.listening,
    voiced: kind === 'voice' && text.trim() !== '' && (state.voiced || state.listening),
  };
}
