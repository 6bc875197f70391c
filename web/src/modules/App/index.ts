// The studio window's root module.
export { App, go, prepareApp } from './App';
// The sign-out card and the current environment, for Home and the You page.
export { SignOutCard, useSignOutAsk } from './SignOutCard';
export { betaShown, currentEnvironment, type Env } from './frameModel';
// Home's line of consent questions waiting for an answer.
export { ConsentWaiting } from './askMounts';
