// The You page: the person's own page and every setting of the studio, one screen with sub-pages.
import { useEffect, useState, useSyncExternalStore, type ReactNode } from 'react';
import { invoke, VIEW_AS_ROLES } from '../../platform';
import { languageOptions, translate, type LanguageId } from '../../i18n/lang';
import { clearErrors, readErrors, type ErrorEntry } from '../../boot/reporter';
import { confirmDialog, Loading, ModeSwitch, Pills, Said, studioStore, useStudio } from '../../frame/kit3';
import { Page } from '../../frame/Page';
import { go } from '../../frame/nav';
import { raisePending } from '../../frame/pending';
import { viewAs } from '../../frame/shell';
import { changeLanguage } from '../../frame/start';
import { LicenceList } from '../../frame/notices/Notices';
import { currentEnvironment } from '../App';
import { Servers } from '../Servers';
import { Display } from '../Display';
import { UpdatesGroup } from '../updates';
import { NotifyChoices, thisPlatform } from '../notices';
import { LockRow } from '../lock';
import { applyLowSpec, machine, storedLowChoice } from '../../frame/slowComputer';
import { entryLine, KEY_GROUPS, lowAuto, macKeyText, type LowChoice } from './rules';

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

function OpenRow({ page, label, sub }: { page: string; label: string; sub?: string }) {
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

function YouHome() {
  const s = useStudio((x) => x);
  const env = currentEnvironment(s.state);
  const version = String(s.state?.version ?? '');
  return (
    <Page title={translate('you.title')} sub={translate('yp.sub')}>
      {s.signedIn && (
        <div className="you-who">
          <strong>{s.myName ?? s.myUser}</strong>
          {env && <span className="set-note"> {env.name}</span>}
        </div>
      )}
      {s.signedIn && <ViewAsChoice />}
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

function StudioPage() {
  const state = useStudio((s) => s.state);
  const lang = useStudio((s) => s.lang);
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
  const version = String(s.state?.version ?? '');
  const pickShared = (yes: boolean) => {
    invoke('set_shared', { on: yes }).then(
      () => studioStore.set({ sharedPC: yes }),
      () => {},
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
      () => {},
    );
  };
  return (
    <Page title={translate('set.s.computer')} sub={translate('yp.computerHead')} back={youBack()}>
      <Row label={translate('home.connected')} note={env?.box ? translate('srv.boxNote', { domain: env.box.domain }) : translate(s.state?.environment === 'dev' ? 'home.devNote' : 'home.liveNote')}>
        {s.state?.serversOn === true ? (
          <button type="button" className="page-back" onClick={() => go({ kind: 'you', page: 'servers' })}>
            {`${env?.name ?? ''} · ${translate('srv.title')} ›`}
          </button>
        ) : (
          <span>{env?.name}</span>
        )}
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
      <p className="set-note">{translate('yp.keysFoot')}</p>
    </Page>
  );
}

function AboutPage() {
  const state = useStudio((s) => s.state);
  const env = currentEnvironment(state);
  return (
    <Page title={translate('yp.about')} sub={translate('set.aboutNote')} back={youBack()}>
      <p>
        <strong>Kelm Studio</strong> {translate('set.version', { v: String(state?.version ?? ''), env: env?.name ?? '' })}
      </p>
      <Row label={translate('set.licences')}>
        <button type="button" className="pane-btn" onClick={() => go({ kind: 'you', page: 'notices' })}>
          {translate('ntc.open')}
        </button>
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
  report: ['beta.report', 'yp.reportHead'],
};

export function You({ page }: { page: string }) {
  const signedIn = useStudio((s) => s.signedIn);
  const serversOn = useStudio((s) => s.state?.serversOn === true);
  const envName = useStudio((s) => currentEnvironment(s.state)?.name ?? '');
  switch (page) {
    case 'display':
      return (
        <Page title={translate('set.s.display')} sub={translate(signedIn ? 'cmf.savedTo' : 'yp.displayHere')} back={youBack()}>
          <Display signedIn={signedIn} />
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
