// A lesson video as the pages show it: the gate, the player and its watchdog, and the credit line under it.
export { CreditLine, VideoGate, type GateNews } from './VideoGate';
export { creditParts, isLinkable, readCredit, type Credit, type CreditPart, type Licence } from './credit';
export { LISTENING_EVERY_MS, LISTENING_MESSAGE, LISTENING_TIMES, QUIET_MS, acceptsOrigin, isAwake, readPlayerMessage, watchPlayer, YOUTUBE_ORIGINS, type PlayerNews, type PlayerWatch } from './watch';
