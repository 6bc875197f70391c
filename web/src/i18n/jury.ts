// Office catalogue shared by the timetable and jury screens: their place names, in every language.
export const JURY_EN: Record<string, string> = {
  'tt.p.board': 'Timetable',
  'tt.t.mineTitle': 'My timetable',
};
export const JURY_HI: Record<string, string> = {
  'tt.p.board': 'समय-सारणी',
  'tt.t.mineTitle': 'मेरी समय-सारणी',
};
export const JURY_TA: Record<string, string> = {
  'tt.p.board': 'கால அட்டவணை',
  'tt.t.mineTitle': 'என் கால அட்டவணை',
};
export const JURY_TE: Record<string, string> = {
  'tt.p.board': 'టైమ్‌టేబుల్',
  'tt.t.mineTitle': 'నా టైమ్‌టేబుల్',
};
