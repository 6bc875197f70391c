// The Office catalogue of this language: its parts of the two shared Office catalogue modules.
import { S5_TE } from '../s5';
import { JURY_TE } from '../jury';
import { TIMETABLE_TE } from '../tt';
import { OU_TE } from '../officeUnits';
// Decision trail and AI map
import { TRAIL_MAP_TE } from '../trailMap/te';
import { OM_TE } from '../officeMore';
// Proof-of-making talks, course setup, briefs and check-ins
import { PROOF_TE } from '../proofTalks/te';

export const TT_TE: Record<string, string> = { ...S5_TE, ...JURY_TE, ...TIMETABLE_TE, ...OU_TE, ...TRAIL_MAP_TE, ...OM_TE, ...PROOF_TE };
