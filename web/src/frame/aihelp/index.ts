// The AI-help module: how screens record AI use, and the arithmetic behind the AI map.
export * from './words';
export * from './tally';
export * from './record';
