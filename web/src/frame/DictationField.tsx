// A text field the computer's dictation can write into: a Speak / Done speaking button with the system's hint while
// listening, and a chip once the words came by voice.
import { useId, useRef, useState, type Ref, type TextareaHTMLAttributes } from 'react';
import { translate } from '../i18n/lang';
import { afterChange, voiceHint, voicePlatform, type DictationState } from './dictation';
import './kit3/kit3.css';
import './dictation.css';

type FieldProps = Omit<TextareaHTMLAttributes<HTMLTextAreaElement>, 'value' | 'onChange' | 'ref'>;

export interface DictationFieldProps extends FieldProps {
  value: string;
  onChange: (value: string) => void;
  fieldRef?: Ref<HTMLTextAreaElement>;
}

export function DictationField({ value, onChange, fieldRef, onKeyDown, ...rest }: DictationFieldProps) {
  const [state, setState] = useState<DictationState>({ listening: false, voiced: false });
  const lastKey = useRef<string | null>(null);
  const own = useRef<HTMLTextAreaElement | null>(null);
  const hintId = useId();
  // An emptied field holds nothing voiced, also when the text was replaced from outside.
  const voiced = state.voiced && value.trim() !== '';
  const hint = state.listening ? voiceHint(translate, state, voicePlatform(navigator.userAgent)) : '';
  const setRef = (el: HTMLTextAreaElement | null) => {
    own.current = el;
    if (typeof fieldRef === 'function') fieldRef(el);
    else if (fieldRef) (fieldRef as { current: HTMLTextAreaElement | null }).current = el;
  };
  return (
    <span className="dictation">
      <textarea
        {...rest}
        ref={setRef}
        value={value}
        aria-describedby={hint ? hintId : undefined}
        onKeyDown={(e) => {
          if (!e.ctrlKey && !e.metaKey && !e.altKey) lastKey.current = e.key;
          onKeyDown?.(e);
        }}
        onChange={(e) => {
          const text = e.target.value;
          const type = (e.nativeEvent as InputEvent).inputType ?? '';
          const key = lastKey.current;
          lastKey.current = null;
          setState((s) => afterChange(s, text, type, key));
          onChange(text);
        }}
      />
      <span className="dictation-row">
        <button
          type="button"
          className="pane-btn dictation-speak"
          aria-pressed={state.listening}
          onClick={() => {
            const listening = !state.listening;
            setState({ listening, voiced });
            const f = own.current;
            if (listening && f) {
              f.focus();
              f.setSelectionRange(f.value.length, f.value.length);
            }
          }}
        >
          {translate(state.listening ? 'speak.done' : 'speak.speak')}
        </button>
        {voiced && <span className="chip">{translate('speak.fromVoice')}</span>}
      </span>
      {hint && (
        <small className="dictation-hint" id={hintId}>
          {hint}
        </small>
      )}
    </span>
  );
}
