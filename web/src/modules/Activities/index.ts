// Class activities and the charrette.
export * from './rules';
