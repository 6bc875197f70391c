// The Office catalogue of this language: its parts of the two shared Office catalogue modules.
import { S5_TA } from '../s5';
import { JURY_TA } from '../jury';
import { TIMETABLE_TA } from '../tt';
import { OU_TA } from '../officeUnits';
// Decision trail and AI map
import { TRAIL_MAP_TA } from '../trailMap/ta';
import { OM_TA } from '../officeMore';
// Proof-of-making talks, course setup, briefs and check-ins
import { PROOF_TA } from '../proofTalks/ta';

export const TT_TA: Record<string, string> = { ...S5_TA, ...JURY_TA, ...TIMETABLE_TA, ...OU_TA, ...TRAIL_MAP_TA, ...OM_TA, ...PROOF_TA };
