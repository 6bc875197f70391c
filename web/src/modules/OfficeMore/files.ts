// Files the course site names (the visiting sheet and the like) are Office sheets: the core cleans the name, and
// the sheet of the same month replaces the one saved before.
import { saveOfficeExport } from '../../frame/exports';

export { OFFICE_EXPORTS } from '../../frame/exports';

export const saveServerNamed = (name: string, data: string): Promise<string> => saveOfficeExport(name, data);
