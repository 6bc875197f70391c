export { You } from './You';
export { applyLowSpec } from '../../frame/slowComputer';
export { lowAuto, lowSpecOn, macKeyText } from './rules';
export { whoCard } from './rules';
