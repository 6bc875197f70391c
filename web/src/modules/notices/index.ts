// The computer's own notifications: the planner, its choices and the page's background services.
export * from './planner';
