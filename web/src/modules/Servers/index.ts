export { Servers } from './Servers';
export { errorKind, viewProblems, orderServers, insideDomain, type ServerView } from './rules';

// What this module offers other screens, loaded for them by the App.
declare module '../../frame/parts' {
  interface Parts {
    Servers: typeof import('./Servers').Servers;
  }
}
