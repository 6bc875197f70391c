// The You page: the person's own page and every setting of the studio, one screen with sub-pages. Which sub-page a
// view draws is `shownPage` of youModel.ts; the page itself is YouHome.tsx, the settings' pages StudioPage.tsx,
// ComputerPage.tsx and HelpPages.tsx.
import { MyConsents } from './Consents';
import { Suspense } from 'react';
import { translate } from '../../i18n/lang';
import { useStudio } from '../../frame/kit3';
import { Page } from '../../frame/Page';
import { go } from '../../frame/nav';
import { LicenceList } from '../../frame/notices/Notices';
import { currentEnvironment } from '../../frame/environment';
import { lazyPart, partView } from '../../frame/parts';
import { ComputerPage, ErrorsPage } from './ComputerPage';
import { AboutPage, KeysPage, ReportPage } from './HelpPages';
import { StudioPage } from './StudioPage';
import { YouHome } from './YouHome';
import { shownPage } from './youModel';
import { youBack } from './youParts';
import './you.css';

const Servers = partView('Servers');
const Display = partView('Display');
// The data copy loads with the My data page.
const MyDataCopy = lazyPart('MyDataCopy');

export function You({ page }: { page: string }) {
  const signedIn = useStudio((s) => s.signedIn);
  const serversOn = useStudio((s) => s.state?.serversOn === true);
  const envName = useStudio((s) => currentEnvironment(s.state)?.name ?? '');
  switch (shownPage(page, { signedIn, serversOn })) {
    case 'display':
      return (
        <Page title={translate('set.s.display')} sub={translate(signedIn ? 'cmf.savedTo' : 'yp.displayHere')} back={youBack()}>
          <Display signedIn={signedIn} openStudio={() => go({ kind: 'you', page: 'studio' })} />
        </Page>
      );
    case 'studio':
      return <StudioPage />;
    case 'computer':
      return <ComputerPage />;
    case 'servers':
      return (
        <Page title={translate('srv.title')} sub={translate('srv.sub', { env: envName })} back={youBack()}>
          <Servers />
        </Page>
      );
    case 'errors':
      return <ErrorsPage />;
    case 'keys':
      return <KeysPage />;
    case 'about':
      return <AboutPage />;
    case 'report':
      return <ReportPage />;
    case 'mydata':
      return (
        <Page title={translate('yp.myData')} sub={translate('yp.myDataHead')} back={youBack()}>
          <Suspense fallback={null}>
            <MyDataCopy />
          </Suspense>
        </Page>
      );
    case 'consents':
      return (
        <Page title={translate('cs.mine')} sub={translate('yp.consentsHead')} back={youBack()}>
          <MyConsents />
        </Page>
      );
    case 'notices':
      return (
        <Page title={translate('ntc.title')} sub={translate('yp.noticesHead')} back={{ label: translate('yp.about'), onClick: () => go({ kind: 'you', page: 'about' }) }}>
          <LicenceList />
        </Page>
      );
    case 'you':
      return <YouHome />;
  }
}
