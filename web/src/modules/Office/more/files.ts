// Files the course site names (the visiting sheet and the like): the core cleans the name, and a second sheet of the
// same name is numbered instead of replacing the first.
import { OFFICE_EXPORTS, saveServerFile } from '../../../frame/exports';

export { OFFICE_EXPORTS } from '../../../frame/exports';

export const saveServerNamed = (name: string, data: string): Promise<string> => saveServerFile(OFFICE_EXPORTS, name, data, undefined, true);
