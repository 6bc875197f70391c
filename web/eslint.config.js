import js from '@eslint/js';
import tseslint from 'typescript-eslint';
import globals from 'globals';
import reactHooks from 'eslint-plugin-react-hooks';
import { importX, createNodeResolver } from 'eslint-plugin-import-x';
import { readdirSync } from 'node:fs';

// The layers of src/, lowest first: each may import only the layers before it. index.tsx, the entry page's
// script, stands above them all.
const LAYERS = ['platform', 'i18n', 'boot', 'frame', 'modules'];
const layerZones = LAYERS.slice(0, -1).map((layer, i) => ({
  target: `src/${layer}`,
  from: [...LAYERS.slice(i + 1).map((above) => `src/${above}`), 'src/index.tsx'],
  message: `${layer}/ stands below ${LAYERS.slice(i + 1).map((above) => `${above}/`).join(', ')} and the entry page's script.`,
}));

// Only the platform adapter talks to the bridge; everyone else goes through platform/index.ts.
const bridgeZone = {
  target: ['src/!(platform)/**', 'src/*.{ts,tsx}', 'test/!(platform)/**', 'test/*.{ts,tsx}'],
  from: 'src/platform/bridge.ts',
  message: 'Only platform/ uses the bridge; import from platform/ instead.',
};

// A page module reaches another one only through that module's entry file.
// The Office is one module whose places load on their own, each from its folder's index.ts.
const ENTRY = ['src/modules/*/index.ts', 'src/modules/*/index.tsx', 'src/modules/Office/*/index.ts'];
const modules = readdirSync(new URL('src/modules', import.meta.url), { withFileTypes: true })
  .filter((d) => d.isDirectory())
  .map((d) => d.name);
const moduleZones = [
  ...modules.map((name) => ({
    target: `src/modules/${name}`,
    from: `src/modules/!(${name})/**`,
    except: ENTRY,
    message: 'Another page module is reached only through its index.ts.',
  })),
  { target: 'src/index.tsx', from: 'src/modules/**', except: ENTRY, message: 'A page module is reached only through its index.ts.' },
];

export default tseslint.config(
  { ignores: ['node_modules', 'public'] },
  js.configs.recommended,
  ...tseslint.configs.recommended,
  {
    files: ['src/**/*.{ts,tsx}', 'test/**/*.{ts,tsx}'],
    languageOptions: { globals: globals.browser },
    plugins: { 'react-hooks': reactHooks, 'import-x': importX },
    settings: { 'import-x/resolver-next': [createNodeResolver({ extensions: ['.ts', '.tsx', '.js', '.json'] })] },
    rules: {
      'react-hooks/rules-of-hooks': 'error',
      'react-hooks/exhaustive-deps': 'warn',
      'no-new-func': 'error',
      'no-eval': 'error',
      'import-x/no-restricted-paths': [
        'error',
        { basePath: import.meta.dirname, zones: [...layerZones, bridgeZone, ...moduleZones] },
      ],
      'no-implied-eval': 'error',
      '@typescript-eslint/no-unused-vars': ['error', { argsIgnorePattern: '^_', varsIgnorePattern: '^_', destructuredArrayIgnorePattern: '^_' }],
    },
  },
  { files: ['scripts/**/*.mjs'], languageOptions: { globals: globals.node } },
);
