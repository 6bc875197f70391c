// The course assistant: questions streamed on a channel, and marks asked for a picture (src/signin/course_assistant.cpp).
import type { Channel } from '../../platform';
import { call } from './call';

export const ask = (slug: string, question: unknown, onEvent: Channel<unknown>, lane?: string) =>
  call<unknown>('ask', lane === undefined ? { slug, question, onEvent } : { slug, question, onEvent, lane });
export const askStop = (lane?: string) => call('ask_stop', lane === undefined ? {} : { lane });
export const askMarks = (slug: string, request: unknown) => call<unknown>('ask_marks', { slug, request });
