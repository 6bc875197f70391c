// The plain date reader, shared by the Home desk and the studio bar: a typed line such as "call studio tomorrow 7pm" read as a plan {text, day, time}.
export interface ReadPlan {
  text: string;
  day: number;
  time: string;
}

const MONTHS = ['jan', 'feb', 'mar', 'apr', 'may', 'jun', 'jul', 'aug', 'sep', 'oct', 'nov', 'dec'];
const WEEKDAYS: [RegExp, number][] = [
  [/sunday|sun/, 0],
  [/monday|mon/, 1],
  [/tuesday|tues|tue/, 2],
  [/wednesday|wed/, 3],
  [/thursday|thurs|thu/, 4],
  [/friday|fri/, 5],
  [/saturday|sat/, 6],
];
const pad = (n: number) => String(n).padStart(2, '0');

function startOfDay(d: Date): Date {
  const s = new Date(d);
  s.setHours(0, 0, 0, 0);
  return s;
}

function addDays(d: Date, n: number): Date {
  const s = new Date(d);
  s.setDate(s.getDate() + n);
  return s;
}

/** Reads a plan out of the line, or null when it cannot be read. */
export function readPlainDate(line: string, now: number): ReadPlan | null {
  let text = ` ${line} `;
  const take = (re: RegExp): RegExpExecArray | null => {
    const m = re.exec(text);
    if (m) text = text.slice(0, m.index) + ' ' + text.slice(m.index + m[0].length);
    return m;
  };
  const today = startOfDay(new Date(now));
  let time = '';
  const ampm = take(/ (?:at )?(\d{1,2})(?::(\d{2}))? *(am|pm)(?= )/i);
  if (ampm) {
    let h = Number(ampm[1]);
    const mins = ampm[2] ?? '00';
    if (h > 12 || h === 0 || Number(mins) > 59) return null;
    const pm = ampm[3]!.toLowerCase() === 'pm';
    if (pm && h < 12) h += 12;
    if (!pm && h === 12) h = 0;
    time = `${pad(h)}:${mins}`;
  } else {
    const h24 = take(/ (?:at )?(\d{1,2}):([0-5]\d)(?= )/i);
    if (h24) {
      if (Number(h24[1]) > 23) return null;
      time = `${pad(Number(h24[1]))}:${h24[2]}`;
    }
  }
  let day: Date | null = null;
  if (take(/ (?:on )?(?:today|tonight|आज)(?= )/i)) day = today;
  else if (take(/ (?:on )?(?:tomorrow|tmrw|कल)(?= )/i)) day = addDays(today, 1);
  if (!day) {
    // Only a real month's letters make a date, so "3 times" stays in the text.
    const month = `(${MONTHS.join('|')})[a-z]*\\.?,?`;
    const dm = take(new RegExp(` (?:on )?(\\d{1,2}) ${month}(?= )`, 'i'));
    const md = dm ? null : take(new RegExp(` (?:on )?${month} (\\d{1,2})(?= )`, 'i'));
    const found = dm ? { d: Number(dm[1]), m: MONTHS.indexOf(dm[2]!.toLowerCase()) } : md ? { d: Number(md[2]), m: MONTHS.indexOf(md[1]!.toLowerCase()) } : null;
    if (found) {
      const year = today.getFullYear();
      const date = new Date(year, found.m, found.d);
      if (found.d < 1 || found.d > 31 || date.getMonth() !== found.m) return null;
      day = date < today ? new Date(year + 1, found.m, found.d) : date;
    }
  }
  for (const [re, wd] of WEEKDAYS) {
    const m = take(new RegExp(` (?:on |next )?(?:${re.source}),?(?= )`, 'i'));
    if (!m) continue;
    if (!day) {
      const ahead = (wd - today.getDay() + 7) % 7 || 7;
      day = addDays(today, ahead);
    }
    break;
  }
  if (!day && !time) return null;
  if (!day) {
    const [h, m] = time.split(':').map(Number);
    const at = new Date(today);
    at.setHours(h!, m!);
    day = at.getTime() > now - (now % 60_000) ? today : addDays(today, 1);
  }
  const rest = text.replace(/\s+(on|at|by)\s*$/i, ' ').replace(/\s+/g, ' ').trim();
  if (rest.length < 2) return null;
  return { text: rest[0]!.toUpperCase() + rest.slice(1), day: day.getTime(), time };
}
