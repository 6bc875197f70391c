// The Office board in a window of its own: the same page, its places changed inside the window.
import { useState } from 'react';
import type { OwnScreenProps } from '../../../frame/panels';
import { TimetablePage } from './TimetablePage';

export function TimetableWindow({ q }: OwnScreenProps) {
  const unit = q('unit');
  const [place, setPlace] = useState('tt-board');
  const short = q('short') || unit.charAt(0).toUpperCase() + unit.slice(1);
  return <TimetablePage key={`${unit}|${place}`} place={place} unit={unit} unitShort={short} go={setPlace} />;
}
