export { Servers } from './Servers';
export { errorKind, viewProblems, orderServers, insideDomain, type ServerView } from './rules';
