// Files the course site names (the visiting sheet and the like) go through the exports folder in keep mode: the
// core cleans the name, and a second file of the same name is numbered instead of replacing the first.
import { invoke } from '../../platform';

export const OFFICE_EXPORTS = 'Office exports';

export function saveServerNamed(name: string, data: string, dir = OFFICE_EXPORTS): Promise<string> {
  return invoke<string>('export_file', { dir, name, data, base64: false, keep: true });
}
