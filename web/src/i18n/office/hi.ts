// The Office catalogue of this language: its parts of the two shared Office catalogue modules.
import { S5_HI } from '../s5';
import { JURY_HI } from '../jury';
import { TIMETABLE_HI } from '../tt';
import { OU_HI } from '../officeUnits';
// Decision trail and AI map
import { TRAIL_MAP_HI } from '../trailMap/hi';
import { OM_HI } from '../officeMore';
// Proof-of-making talks, course setup, briefs and check-ins
import { PROOF_HI } from '../proofTalks/hi';

export const TT_HI: Record<string, string> = { ...S5_HI, ...JURY_HI, ...TIMETABLE_HI, ...OU_HI, ...TRAIL_MAP_HI, ...OM_HI, ...PROOF_HI };
