// The local calendar day of a time: dates of the person's own day never follow UTC.
export function dayKey(time: Date | number = Date.now()): string {
  const d = time instanceof Date ? time : new Date(time);
  if (Number.isNaN(d.getTime())) return '';
  const p2 = (v: number) => String(v).padStart(2, '0');
  return `${String(d.getFullYear()).padStart(4, '0')}-${p2(d.getMonth() + 1)}-${p2(d.getDate())}`;
}
