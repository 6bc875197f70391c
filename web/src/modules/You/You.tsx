// The You page: the person's own page and every setting of the studio, one screen with sub-pages.
import { Suspense, useEffect, useRef, useState, useSyncExternalStore, type ReactNode } from 'react';
import { VIEW_AS_ROLES } from '../../platform';
import { languageOptions, translate, translateCount, type LanguageId } from '../../i18n/lang';
import { clearErrors, errorReportText, readErrors, type ErrorEntry } from '../../boot/reporter';
import { confirmDialog, leftEnvironmentFields, Loading, ModeSwitch, Pills, RadioCards, Said, studioStore, useStudio, type YouPage } from '../../frame/kit3';
import { Page } from '../../frame/Page';
import { currentMode, go, goHomeFresh, setMode, type Mode } from '../../frame/nav';
import { canTeach } from '../../frame/menu';
import { raisePending } from '../../frame/pending';
import { viewAs } from '../../frame/shell';
import { changeLanguage, startStudio } from '../../frame/start';
import { LicenceList } from '../../frame/notices/Notices';
import { betaShown, currentEnvironment } from '../../frame/environment';
import { Servers } from '../Servers';
import { Display } from '../Display';
import { UpdatesGroup } from '../updates';
import { NotifyChoices, thisPlatform } from '../notices';
import { LockRow } from '../lock';
import { applyLowSpec, machine, storedLowChoice } from '../../frame/slowComputer';
import { entryLine, environmentChoices, KEY_GROUPS, lowAuto, macKeyText, presenceKey, readPresence, setSlashKey, slashKeyOn, SITE_PAGES, whoCard, type LowChoice, type Me, type Presence } from './rules';
import { lazyPart, loadPart, type Parts } from '../../frame/parts';
import { setShared, setSketchbook } from '../../frame/core/studio';
import { setEnvironment } from '../../frame/core/servers';
import { OpenRoomFile, type RoomFileRead } from '../../frame/roomFile';
import { api } from '../../frame/apiCore';
import './you.css';

// The data copy loads with the My data page.
const MyDataCopy = lazyPart('MyDataCopy');
const RoomFileViewer = lazyPart('RoomFileViewer');
type RoomFile = Parameters<Parts['RoomFileViewer']>[0]['file'];
// The reel reads a room file only once one has been chosen.
const readRoomFileChosen = (file: File): Promise<RoomFileRead<RoomFile>> => loadPart('ReelModule').then((m) => m.openChosenFile(file));
// A page of the course site, opened in the studio as the screen's other site links are.
const openSitePage = (path: string) => window.dispatchEvent(new CustomEvent('kelm-open-lessons-at', { detail: path }));

const toYou = () => go({ kind: 'you', page: 'you' });
const youBack = () => ({ label: translate('you.title'), onClick: toYou });

function Row({ label, note, children }: { label: string; note?: string; children?: ReactNode }) {
  return (
    <div className="set-row">
      <span className="set-label">{label}</span>
      {children}
      {note && <p className="set-note">{note}</p>}
    </div>
  );
}

function Group({ title, children }: { title: string; children: ReactNode }) {
  return (
    <section className="set-group">
      <h2 className="set-gtitle">{title}</h2>
      {children}
    </section>
  );
}

function OpenRow({ page, label, sub }: { page: YouPage; label: string; sub?: string }) {
  return (
    <li>
      <button type="button" className="set-open" data-page={page} onClick={() => go({ kind: 'you', page })}>
        <span>{label}</span>
        {sub && <small>{sub}</small>}
      </button>
    </li>
  );
}

function useViewAsAllowed(): boolean {
  return useSyncExternalStore(viewAs.subscribe, viewAs.allowed);
}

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

/** The answer of /v1/me while the page is shown; none when it fails. */
function useMe(signedIn: boolean): Me | null {
  const [me, setMe] = useState<Me | null>(null);
  useEffect(() => {
    if (!signedIn) return setMe(null);
    let live = true;
    api<unknown>('/v1/me').then(
      (r) => live && setMe(r && typeof r === 'object' ? (r as Me) : null),
      () => live && setMe(null),
    );
    return () => {
      live = false;
    };
  }, [signedIn]);
  return me;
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

function useModeNow(): string {
  const [mode, set] = useState(currentMode);
  useEffect(() => {
    const on = () => set(currentMode());
    window.addEventListener('kelm-mode', on);
    return () => window.removeEventListener('kelm-mode', on);
  }, []);
  return mode;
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

// The Office mode is offered only when the Office is available to the person.
function useOfficeAvailable(signedIn: boolean): boolean {
  const [on, setOn] = useState(false);
  useEffect(() => {
    if (!signedIn) return setOn(false);
    let live = true;
    const read = () =>
      void loadPart('OfficeUnitsModule').then((m) => m.ensureUnitsMe().then((me) => live && setOn(m.officeAvailable(me))), () => live && setOn(false));
    read();
    window.addEventListener('kelm-units-me', read);
    return () => {
      live = false;
      window.removeEventListener('kelm-units-me', read);
    };
  }, [signedIn]);
  return on;
}

function YouHome() {
  const s = useStudio((x) => x);
  const env = currentEnvironment(s.state);
  const version = String(s.state?.version ?? '');
  const me = useMe(s.signedIn);
  const team = useViewAsAllowed() && !s.viewAs;
  const account = env?.tools.find((t) => t.id === 'account');
  const beta = betaShown();
  const office = useOfficeAvailable(s.signedIn);
  return (
    <Page title={translate('you.title')} sub={translate('yp.sub')}>
      {s.signedIn && me && <WhoAmI me={me} envName={env?.name ?? ''} />}
      {s.signedIn && <ViewAsChoice />}
      {s.signedIn && (canTeach(s.courses) || office) && <ModeChoice office={office} />}
      {s.signedIn && (
        <Group title={translate('yp.account')}>
          <Row label={translate('you.signin')}>
            {account && (
              <button type="button" className="pane-btn" data-act="account" onClick={() => go({ kind: 'tool', id: account.id })}>
                {translate('set.openAccount')}
              </button>
            )}
          </Row>
          {s.staff && !s.viewAs && (
            <ul className="set-list">
              <OpenRow page="signups" label={translate('su.title')} />
            </ul>
          )}
          <ul className="set-list">
            <OpenRow page="accounts" label={translate('ofc.a.title')} />
          </ul>
        </Group>
      )}
      {s.signedIn && team && (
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
          {s.state?.serversOn === true && <OpenRow page="servers" label={translate('srv.title')} sub={translate('srv.sub', { env: env?.name ?? '' })} />}
          <OpenRow page="keys" label={translate('keys.title')} />
          <OpenRow page="about" label={translate('yp.about')} sub={translate('yp.aboutSub', { v: version })} />
        </ul>
      </Group>
      {s.signedIn && (
        <Group title={translate('md.group')}>
          <ul className="set-list">
            {s.consent !== null && <OpenRow page="consents" label={translate('cs.mine')} />}
            <OpenRow page="mydata" label={translate('yp.myData')} />
            {beta && <OpenRow page="report" label={translate('beta.report')} />}
          </ul>
        </Group>
      )}
      {s.signedIn && (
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

function sideNow(): 'full' | 'hidden' {
  return document.querySelector('.studio')?.classList.contains('side-hidden') ? 'hidden' : 'full';
}

function SidebarRow() {
  const [side, setSide] = useState(sideNow);
  useEffect(() => {
    const on = (e: Event) => setSide((e as CustomEvent).detail === 'hidden' ? 'hidden' : 'full');
    window.addEventListener('kelm-side-mode', on);
    return () => window.removeEventListener('kelm-side-mode', on);
  }, []);
  return (
    <Row label={translate('sp.label')} note={translate('sp.noteArc')}>
      <Pills
        label={translate('sp.label')}
        options={[
          { id: 'full', label: translate('sp.full') },
          { id: 'hidden', label: translate('sp.hidden') },
        ]}
        value={side}
        onChange={(v) => window.dispatchEvent(new CustomEvent('kelm-side-set', { detail: v }))}
      />
    </Row>
  );
}

function SketchbookRow() {
  const on = useStudio((s) => s.sketchOn);
  const pick = (v: string) => {
    studioStore.set({ sketchOn: v === 'on' });
    // The core keeps the setting: one it refused puts the pills back on the setting that stands.
    setSketchbook(v === 'on').catch(() => studioStore.set({ sketchOn: v !== 'on' }));
  };
  return (
    <Row label={translate('home.sketchbook')} note={translate(on ? 'home.sketchNoteOn' : 'home.sketchNoteOff')}>
      <Pills
        label={translate('home.sketchbook')}
        options={[
          { id: 'on', label: translate('home.sketchOn') },
          { id: 'off', label: translate('home.sketchOff') },
        ]}
        value={on ? 'on' : 'off'}
        onChange={pick}
      />
    </Row>
  );
}

const PRESENCE_NOTES: Record<Presence, string> = { off: 'studio7.presOff', count: 'studio7.presCount', name: 'studio7.presName' };

function PresenceRow({ env }: { env: string }) {
  const who = useStudio((s) => s.presenceWho);
  const [choice, setChoice] = useState<Presence>(() => (who ? readPresence(env, who) : 'off'));
  useEffect(() => setChoice(who ? readPresence(env, who) : 'off'), [env, who]);
  const pick = (v: Presence) => {
    // Without the person's presence identity there is nothing to keep the choice under.
    if (!who) return;
    setChoice(v);
    try {
      localStorage.setItem(presenceKey(env, who), v);
    } catch {
      // kept for this page only
    }
  };
  return (
    <Row label={translate('pres.label')} note={translate(PRESENCE_NOTES[choice])}>
      <Pills
        label={translate('pres.label')}
        options={[
          { id: 'off', label: translate('pres.off') },
          { id: 'count', label: translate('pres.count') },
          { id: 'name', label: translate('pres.name') },
        ]}
        value={choice}
        onChange={pick}
      />
    </Row>
  );
}

function StudioPage() {
  const state = useStudio((s) => s.state);
  const lang = useStudio((s) => s.lang);
  const signedIn = useStudio((s) => s.signedIn);
  return (
    <Page title={translate('set.s.studio')} sub={translate('yp.studioHead')} back={youBack()}>
      <Row label={translate('set.language')} note={translate('home.langDraft') || translate('yp.langApp')}>
        <Pills
          label={translate('set.language')}
          options={languageOptions(state?.environment === 'dev').map((o) => ({ id: o.id, label: o.name, lang: o.id }))}
          value={lang as LanguageId}
          onChange={(id) => void changeLanguage(id)}
        />
      </Row>
      <SidebarRow />
      {signedIn && <SketchbookRow />}
      {signedIn && <PresenceRow env={typeof state?.environment === 'string' ? state.environment : ''} />}
      <button type="button" className="page-back" onClick={() => go({ kind: 'you', page: 'display' })}>
        {translate('set.s.display')} ›
      </button>
    </Page>
  );
}

function LowSpecRow() {
  const [choice, setChoice] = useState<LowChoice>(storedLowChoice);
  const [on, setOn] = useState(() => document.documentElement.classList.contains('low-spec'));
  const m = machine();
  const pick = (c: LowChoice) => {
    setChoice(c);
    setOn(applyLowSpec(c));
  };
  const machineText = m.memory !== undefined ? translate('low.machine', { gb: m.memory, cores: m.cores ?? '?' }) : '';
  const note = choice === 'auto' ? [translate(lowAuto(m.memory, m.cores) ? 'low.autoOn' : 'low.autoOff'), machineText].filter(Boolean).join(' ') : translate(on ? 'low.noteOn' : 'low.noteOff');
  return (
    <Row label={translate('low.label')} note={note}>
      <Pills
        label={translate('low.label')}
        options={[
          { id: 'auto', label: translate('low.auto') },
          { id: 'on', label: translate('wire.on') },
          { id: 'off', label: translate('wire.off') },
        ]}
        value={choice}
        onChange={pick}
      />
    </Row>
  );
}

function ComputerPage() {
  const s = useStudio((x) => x);
  const env = currentEnvironment(s.state);
  const [copied, setCopied] = useState(false);
  const [envError, setEnvError] = useState('');
  const [roomFile, setRoomFile] = useState<RoomFile | null>(null);
  const version = String(s.state?.version ?? '');
  const pickShared = (yes: boolean) => {
    setShared(yes).then(
      () => studioStore.set({ sharedPC: yes }),
      () => { /* the pills stay on the setting the core still holds; choosing again asks again */ },
    );
  };
  const copyDetails = () => {
    const lines = [
      `Kelm Studio ${version}`,
      `${translate('set.platform')}: ${env?.name ?? ''}`,
      `${translate('set.language')}: ${s.lang}`,
      `${translate('low.label')}: ${document.documentElement.classList.contains('low-spec') ? 'on' : 'off'}`,
      navigator.userAgent,
    ];
    navigator.clipboard?.writeText(lines.join('\n')).then(
      () => setCopied(true),
      () => { /* the details stay on the page to copy by hand */ },
    );
  };
  const envs = environmentChoices(s.state);
  const pickEnvironment = (id: string) => {
    if (id === env?.id) return;
    setEnvError('');
    setEnvironment(id).then(
      () => {
        studioStore.set(leftEnvironmentFields());
        goHomeFresh();
        void startStudio().catch(() => { /* a start that fails shows its own failure page */ });
      },
      (e: unknown) => setEnvError(e instanceof Error ? e.message : String(e)),
    );
  };
  return (
    <Page title={translate('set.s.computer')} sub={translate('yp.computerHead')} back={youBack()}>
      <Row label={translate('home.connected')} note={env?.box ? translate('srv.boxNote', { domain: env.box.domain }) : translate(s.state?.environment === 'dev' ? 'home.devNote' : 'home.liveNote')}>
        {s.state?.serversOn === true ? (
          <button type="button" className="page-back" onClick={() => go({ kind: 'you', page: 'servers' })}>
            {`${env?.name ?? ''} · ${translate('srv.title')} ›`}
          </button>
        ) : envs.length > 1 ? (
          <Pills label={translate('home.connected')} options={envs} value={env?.id ?? ''} onChange={pickEnvironment} className="you-envs" />
        ) : (
          <span>{env?.name}</span>
        )}
        {envError && <Said ok={false}>{envError}</Said>}
      </Row>
      <Row label={translate('set.sharedPC')} note={translate(s.sharedPC ? 'set.sharedNoteYes' : 'set.sharedNoteNo')}>
        <Pills
          label={translate('set.sharedPC')}
          options={[
            { id: 'no', label: translate('set.sharedNo') },
            { id: 'yes', label: translate('set.sharedYes') },
          ]}
          value={s.sharedPC ? 'yes' : 'no'}
          onChange={(v) => pickShared(v === 'yes')}
        />
      </Row>
      <LowSpecRow />
      {s.signedIn && <NotifyChoices />}
      {s.signedIn && env?.id === 'dev' && <LockRow env={env.id} />}
      <Group title={translate('yp.roomFiles')}>
        <Row label={translate('rf.rowTitle')} note={translate('rf.rowNote')}>
          <div className="v3-btns">
            <OpenRoomFile read={readRoomFileChosen} onOpen={setRoomFile} />
          </div>
        </Row>
        {roomFile && (
          <Suspense fallback={<Loading />}>
            <RoomFileViewer file={roomFile} close={() => setRoomFile(null)} />
          </Suspense>
        )}
      </Group>
      <UpdatesGroup version={version} />
      <Row label={translate('yp.winMac')} note={translate(`yp.platform.${thisPlatform()}`)} />
      <Group title={translate('set.help')}>
        <Row label={translate('keys.title')}>
          <button type="button" className="page-back" onClick={() => go({ kind: 'you', page: 'keys' })}>
            {translate('keys.title')} ›
          </button>
        </Row>
        <Row label={translate('set.details')}>
          <button type="button" className="pane-btn" onClick={copyDetails}>
            {translate(copied ? 'set.copied' : 'set.copy')}
          </button>
        </Row>
        <Row label={translate('res.errors')} note={translate('res.computerNote')}>
          <button type="button" className="page-back" data-page="errors" onClick={() => go({ kind: 'you', page: 'errors' })}>
            {translate('res.show')} ›
          </button>
        </Row>
      </Group>
    </Page>
  );
}

function ErrorsPage() {
  const [entries, setEntries] = useState<ErrorEntry[] | null>(null);
  const [status, setStatus] = useState<{ ok: boolean; text: string } | null>(null);
  useEffect(() => {
    let live = true;
    void readErrors().then((e) => live && setEntries(e));
    return () => {
      live = false;
    };
  }, []);
  const clear = async () => {
    if (!(await confirmDialog(translate('res.clearAsk'), translate('res.clear')))) return;
    try {
      await clearErrors();
      setEntries([]);
      setStatus({ ok: true, text: translate('res.cleared') });
    } catch (e) {
      setStatus({ ok: false, text: e instanceof Error ? e.message : String(e) });
    }
  };
  return (
    <Page title={translate('res.errors')} sub={translate('res.errorsHead')} back={{ label: translate('set.s.computer'), onClick: () => go({ kind: 'you', page: 'computer' }) }}>
      {entries === null ? (
        <Loading />
      ) : entries.length === 0 ? (
        <p className="set-note">{translate('res.none')}</p>
      ) : (
        <>
          <ul className="err-list">
            {entries.map((e, i) => (
              <li key={i}>
                <p className="set-note">{entryLine(e, (k) => translate(`res.k.${k}`))}</p>
                <strong>{e.msg}</strong>
                {e.stack && (
                  <details>
                    <summary>{translate('res.details')}</summary>
                    <pre>{e.stack}</pre>
                  </details>
                )}
              </li>
            ))}
          </ul>
          <button type="button" className="pane-btn" onClick={() => void clear()}>
            {translate('res.clear')}
          </button>
        </>
      )}
      {status && <Said ok={status.ok}>{status.text}</Said>}
    </Page>
  );
}

function KeysPage() {
  const [os, setOs] = useState<'win' | 'mac'>(thisPlatform() === 'mac' ? 'mac' : 'win');
  return (
    <Page title={translate('keys.title')} sub={translate('yp.keysHead')} back={youBack()}>
      <Row label={translate('yp.os')}>
        <Pills
          label={translate('yp.os')}
          options={[
            { id: 'win', label: 'Windows' },
            { id: 'mac', label: 'Mac' },
          ]}
          value={os}
          onChange={setOs}
        />
      </Row>
      {KEY_GROUPS.map((g) => (
        <table className="keys-table" key={g.title}>
          <caption>{translate(g.title)}</caption>
          <tbody>
            {g.rows.map(([k, action]) => (
              <tr key={k}>
                <td>
                  <kbd>{os === 'mac' ? macKeyText(k) : k}</kbd>
                </td>
                <td>{translate(action)}</td>
              </tr>
            ))}
          </tbody>
        </table>
      ))}
      <SlashRow />
      <p className="set-note">{translate('yp.keysFoot')}</p>
    </Page>
  );
}

/** Whether the "/" key opens the studio bar, kept on this computer. */
function SlashRow() {
  const [on, setOn] = useState(slashKeyOn);
  const pick = (v: 'on' | 'off') => {
    setSlashKey(v === 'on');
    setOn(v === 'on');
  };
  return (
    <Row label={translate('r2.slash.label')} note={translate('r2.slash.note')}>
      <Pills
        label={translate('r2.slash.label')}
        options={[
          { id: 'on' as const, label: translate('r2.slash.on') },
          { id: 'off' as const, label: translate('r2.slash.off') },
        ]}
        value={on ? 'on' : 'off'}
        onChange={pick}
        className="you-slash"
      />
    </Row>
  );
}

function AboutPage() {
  const state = useStudio((s) => s.state);
  const env = currentEnvironment(state);
  return (
    <Page title={translate('yp.about')} sub={translate('set.aboutNote')} back={youBack()}>
      <div className="you-product">
        <span className="home-mark" aria-hidden="true">
          K
        </span>
        <div>
          <strong>Kelm Studio</strong>
          <p className="set-note">{translate('set.version', { v: String(state?.version ?? ''), env: env?.name ?? '' })}</p>
          <p className="set-note">{translate('yp.winMacShort')}</p>
        </div>
      </div>
      <Row label={translate('yp.licence')} note={translate('yp.licenceNote')}>
        <div data-row="licence">
          <strong>{translate('yp.mpl')}</strong>
        </div>
      </Row>
      <Row label={translate('set.licences')} note={translate('set.licencesNote')}>
        <div className="v3-btns">
          <button type="button" className="pane-btn" data-act="notices" onClick={() => go({ kind: 'you', page: 'notices' })}>
            {translate('ntc.open')}
          </button>
          <button type="button" className="pane-btn" data-act="notices-platform" onClick={() => openSitePage(SITE_PAGES.openSource)}>
            {translate('ntc.platform')}
          </button>
        </div>
      </Row>
      <Row label={translate('yp.privacy')} note={translate('yp.privacyNote')}>
        <div className="v3-btns">
          <button type="button" className="pane-btn" data-act="privacy" onClick={() => openSitePage(SITE_PAGES.privacy)}>
            {translate('wp1.privacyLink')}
          </button>
        </div>
      </Row>
      {betaShown() && <Row label={translate('beta.chip')} note={translate('beta.line')} />}
      <Row label={translate('yp.rai')} note={translate('yp.raiNote')}>
        <div className="v3-btns">
          <button type="button" className="pane-btn" data-act="responsible-ai" onClick={() => openSitePage(SITE_PAGES.responsibleAi)}>
            {translate('yp.raiOpen')}
          </button>
        </div>
      </Row>
      <button type="button" className="page-back" onClick={() => go({ kind: 'you', page: 'computer' })}>
        {translate('yp.updates')} ›
      </button>
    </Page>
  );
}

const OTHER_PAGES: Record<string, [string, string]> = {
  consents: ['cs.mine', 'yp.consentsHead'],
  mydata: ['yp.myData', 'yp.myDataHead'],
};

export const RECEIPT_AFTER = 900;

function ReportPage() {
  const version = useStudio((s) => String(s.state?.version ?? ''));
  const [entries, setEntries] = useState<ErrorEntry[]>([]);
  const [attach, setAttach] = useState(true);
  const [said, setSaid] = useState<{ ok: boolean; text: string } | null>(null);
  const [receipt, setReceipt] = useState('');
  const timer = useRef<ReturnType<typeof setTimeout>>(undefined);
  useEffect(() => {
    let live = true;
    void readErrors().then((e) => live && setEntries(e));
    return () => {
      live = false;
      clearTimeout(timer.current);
    };
  }, []);
  const open = async () => {
    if (attach && entries.length) {
      const text = errorReportText(entries.slice(0, 20), translate('res.logHead', { v: version }));
      const ok = await navigator.clipboard?.writeText(text).then(
        () => true,
        () => false,
      );
      const line = ok ? translate('res.copied', { keys: 'Ctrl+V' }) : translate('res.copyFailed');
      setSaid({ ok: !!ok, text: line });
      clearTimeout(timer.current);
      timer.current = setTimeout(() => setReceipt(line), RECEIPT_AFTER);
    }
    go({ kind: 'page', page: { id: 'bug', from: 'app', v: version, where: 'you' } });
  };
  const n = entries.length;
  return (
    <Page title={translate('beta.report')} sub={translate('yp.reportHead')} back={youBack()}>
      <p>{translate('yp.reportWhat')}</p>
      <p>{translate('yp.reportForm')}</p>
      {n > 0 && (
        <label className="set-check">
          <input type="checkbox" checked={attach} onChange={(e) => setAttach(e.target.checked)} />
          <span>{translate('res.attach')}</span>
          <small className="set-note">{translateCount('res.attachHint', n, { n })}</small>
        </label>
      )}
      <button type="button" className="pane-btn primary" data-act="report" onClick={() => void open()}>
        {translate('yp.reportOpen')}
      </button>
      {said && <Said ok={said.ok}>{said.text}</Said>}
      {receipt && <p className="set-note" data-receipt="">{receipt}</p>}
      <p className="set-note">{translate('yp.reportNote', { v: version })}</p>
    </Page>
  );
}

export function You({ page }: { page: string }) {
  const signedIn = useStudio((s) => s.signedIn);
  const serversOn = useStudio((s) => s.state?.serversOn === true);
  const envName = useStudio((s) => currentEnvironment(s.state)?.name ?? '');
  switch (page) {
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
      if (!serversOn) return <YouHome />;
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
      if (!signedIn) return <YouHome />;
      return (
        <Page title={translate('yp.myData')} sub={translate('yp.myDataHead')} back={youBack()}>
          <Suspense fallback={null}>
            <MyDataCopy />
          </Suspense>
        </Page>
      );
    case 'notices':
      return (
        <Page title={translate('ntc.title')} sub={translate('yp.noticesHead')} back={{ label: translate('yp.about'), onClick: () => go({ kind: 'you', page: 'about' }) }}>
          <LicenceList />
        </Page>
      );
  }
  const other = OTHER_PAGES[page];
  if (other)
    return (
      <Page title={translate(other[0])} sub={translate(other[1])} back={youBack()}>
        <p className="placeholder">{translate('fr.soon')}</p>
      </Page>
    );
  return <YouHome />;
}
