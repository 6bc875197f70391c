// The place pages of the sidebar.
import './places.css';
export { MyStudio, latelyCaught } from './MyStudio';
