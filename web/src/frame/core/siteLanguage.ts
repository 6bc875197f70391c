// The language the course sites are asked in (src/windows/site_language.cpp).
import { call } from './call';

export const setSiteLanguage = (language: string) => call('set_site_language', { language });
