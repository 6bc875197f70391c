// The computer's own notifications: the planner, its choices and the page's background services.
export * from './planner';

// What this module offers other screens, loaded for them by the App.
declare module '../../frame/parts' {
  interface Parts {
    NotifyChoices: typeof import('./planner').NotifyChoices;
  }
}
