// The shell's Kelmhub view in the new appearance: the projects page, or the page of the project the view names.
import './projects.css';
import { translate } from '../../i18n/lang';
import type { View } from '../../frame/kit3';
import { go } from '../../frame/nav';
import { answerClassic, openInTool } from './classic';
import { ProjectPage, type Tab } from './ProjectPage';
import { ProjectsPage } from './ProjectsPage';

answerClassic();

const TABS = new Set(['work', 'history', 'checks', 'people', 'files']);

export function KelmhubScreen({ view }: { view: View }) {
  const project = view.project as { owner?: unknown; name?: unknown } | undefined;
  if (project && typeof project.owner === 'string' && typeof project.name === 'string') {
    const tab = typeof view.tab === 'string' && TABS.has(view.tab) ? (view.tab as Tab) : undefined;
    return (
      <ProjectPage
        key={`${project.owner}/${project.name}`}
        owner={project.owner}
        name={project.name}
        tab={tab}
        back={() => go({ kind: 'kelmhub' })}
        // the run's address goes to the Kelmhub tool view, whose navigation guard decides where it may go
        openRun={(url) => void openInTool(url)}
      />
    );
  }
  return (
    <ProjectsPage
      open={(p) => go({ kind: 'kelmhub', project: { owner: p.owner, name: p.name } })}
      back={view.from === 'studio' ? { label: translate('pl.studio'), go: () => go({ kind: 'place', id: 'studio' }) } : undefined}
    />
  );
}
