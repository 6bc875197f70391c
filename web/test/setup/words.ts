// Tests see the whole English catalogue, as a screen does once its family's words are in.
import { loadAllWords } from '../../src/i18n/lang';

await loadAllWords();
