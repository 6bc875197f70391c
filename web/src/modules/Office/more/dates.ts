// Day arithmetic on the server's "YYYY-MM-DD" days.

/** The day `n` days after `day`; the day itself when it cannot be read. */
export function daysAfter(day: string, n: number): string {
  const t = Date.parse(`${day}T00:00:00Z`);
  return Number.isFinite(t) ? new Date(t + n * 86_400_000).toISOString().slice(0, 10) : day;
}
