export { You } from './You';
export { applyLowSpec } from './lowSpec';
export { lowAuto, lowSpecOn, macKeyText } from './rules';
