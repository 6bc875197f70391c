// The companion (Qovi): the week pages screen and its pure parts.
export { QoviPage, type QoviPageProps } from './QoviPage';
