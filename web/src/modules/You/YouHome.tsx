// The You page itself: who the person is, View as, the mode, the account, the team's pages, the settings' sub-pages,
// their data and signing out.
import { VIEW_AS_ROLES } from '../../platform';
import { translate } from '../../i18n/lang';
import { ModeSwitch, RadioCards, useStudio } from '../../frame/kit3';
import { Page } from '../../frame/Page';
import { go, setMode, type Mode } from '../../frame/nav';
import { canTeach } from '../../frame/menu';
import { raisePending } from '../../frame/pending';
import { viewAs } from '../../frame/shell';
import { betaShown, currentEnvironment } from '../../frame/environment';
import { whoCard, type Me } from './rules';
import { useMe, useModeNow, useOfficeAvailable, useViewAsAllowed } from './youHooks';
import { homeShown } from './youModel';
import { Group, OpenRow, Row } from './youParts';

/** The View-as choice, offered only to those the person's record allows. */
function ViewAsChoice() {
  const allowed = useViewAsAllowed();
  const role = useStudio((s) => s.viewAs);
  if (!allowed) return null;
  const options = [{ id: 'me', label: translate('va.me') }, ...VIEW_AS_ROLES.map((r) => ({ id: r, label: translate(`va.r.${r}`) }))];
  return (
    <div className="set-row">
      <h2 className="set-label">{translate('va.label')}</h2>
      <ModeSwitch
        label={translate('va.label')}
        value={role ?? 'me'}
        options={options}
        onChange={(id) => (id === 'me' ? viewAs.endViewAs('back') : void viewAs.startViewAs(id))}
      />
      <p className="set-note">{translate('va.note')}</p>
    </div>
  );
}

function WhoAmI({ me, envName }: { me: Me; envName: string }) {
  const who = whoCard(me);
  return (
    <div className="you-who" data-card="who">
      <span className="you-initials" aria-hidden="true">
        {who.initials}
      </span>
      <div>
        <strong>{who.name}</strong>
        {who.under && <p className="set-note">{who.under}</p>}
        <p className="set-note">{envName}</p>
      </div>
    </div>
  );
}

function ModeChoice({ office }: { office: boolean }) {
  const mode = useModeNow();
  return (
    <div className="set-row">
      <RadioCards
        label={translate('yp.mode')}
        hint={translate('pl.modeNote')}
        options={[
          { id: 'learn' as Mode, label: translate('pl.learning'), hint: translate('yp.learnSub') },
          { id: 'teach' as Mode, label: translate('pl.teaching'), hint: translate('yp.teachSub') },
          ...(office ? [{ id: 'office' as Mode, label: translate('onav.mode'), hint: translate('onav.modeSub') }] : []),
        ]}
        value={mode as Mode}
        onChange={(m) => setMode(m)}
      />
    </div>
  );
}

export function YouHome() {
  const s = useStudio((x) => x);
  const env = currentEnvironment(s.state);
  const version = String(s.state?.version ?? '');
  const me = useMe(s.signedIn);
  const viewAsAllowed = useViewAsAllowed();
  const account = env?.tools.find((t) => t.id === 'account');
  const office = useOfficeAvailable(s.signedIn);
  const shown = homeShown({
    signedIn: s.signedIn,
    me: me !== null,
    staff: !!s.staff,
    viewAs: s.viewAs ?? null,
    viewAsAllowed,
    canTeach: canTeach(s.courses),
    office,
    account: !!account,
    consent: s.consent !== null,
    serversOn: s.state?.serversOn === true,
    beta: betaShown(),
  });
  return (
    <Page title={translate('you.title')} sub={translate('yp.sub')}>
      {shown.who && me && <WhoAmI me={me} envName={env?.name ?? ''} />}
      {shown.viewAs && <ViewAsChoice />}
      {shown.mode && <ModeChoice office={office} />}
      {shown.accountGroup && (
        <Group title={translate('yp.account')}>
          <Row label={translate('you.signin')}>
            {shown.accountButton && account && (
              <button type="button" className="pane-btn" data-act="account" onClick={() => go({ kind: 'tool', id: account.id })}>
                {translate('set.openAccount')}
              </button>
            )}
          </Row>
          {shown.signups && (
            <ul className="set-list">
              <OpenRow page="signups" label={translate('su.title')} />
            </ul>
          )}
          <ul className="set-list">
            <OpenRow page="accounts" label={translate('ofc.a.title')} />
          </ul>
        </Group>
      )}
      {shown.team && (
        <Group title={translate('r2.you.team')}>
          <ul className="set-list">
            <li>
              <button type="button" className="set-open" onClick={() => go({ kind: 'page', page: { id: 'bugs' } })}>
                <span>{translate('wp1.bugsTitle')}</span>
              </button>
            </li>
            <li>
              <button type="button" className="set-open" onClick={() => go({ kind: 'page', page: { id: 'testers' } })}>
                <span>{translate('wp1.testersTitle')}</span>
              </button>
            </li>
          </ul>
        </Group>
      )}
      <Group title={translate('set.open')}>
        <ul className="set-list">
          <OpenRow page="display" label={translate('set.s.display')} />
          <OpenRow page="studio" label={translate('set.s.studio')} />
          <OpenRow page="computer" label={translate('set.s.computer')} />
          {shown.servers && <OpenRow page="servers" label={translate('srv.title')} sub={translate('srv.sub', { env: env?.name ?? '' })} />}
          <OpenRow page="keys" label={translate('keys.title')} />
          <OpenRow page="about" label={translate('yp.about')} sub={translate('yp.aboutSub', { v: version })} />
        </ul>
      </Group>
      {shown.dataGroup && (
        <Group title={translate('md.group')}>
          <ul className="set-list">
            {shown.consents && <OpenRow page="consents" label={translate('cs.mine')} />}
            <OpenRow page="mydata" label={translate('yp.myData')} />
            {shown.report && <OpenRow page="report" label={translate('beta.report')} />}
          </ul>
        </Group>
      )}
      {shown.signOut && (
        <Group title={translate(s.sharedPC ? 'set.shared' : 'yp.mdHereT')}>
          <Row label={translate('set.signOut')} note={translate(s.sharedPC ? 'studio7.soNote' : 'a13.soNoteOwn')}>
            <button type="button" className="pane-btn danger" data-act="sign-out"
              onClick={() => {
                // The sign-out card is Home's, as from the menu and the palette.
                go({ kind: 'home' });
                raisePending('kelm-signout-ask');
              }}
            >
              {translate('home.soLink')}
            </button>
          </Row>
        </Group>
      )}
    </Page>
  );
}
