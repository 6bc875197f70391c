// The You page's Computer sub-page (where the studio connects, a shared computer, low-spec mode, notices, the lock,
// room files, updates, help) and its list of errors.
import { Suspense, useReducer, useState } from 'react';
import { translate } from '../../i18n/lang';
import { clearErrors } from '../../boot/reporter';
import { confirmDialog, leftEnvironmentFields, Loading, Pills, Said, studioStore, useStudio } from '../../frame/kit3';
import { Page } from '../../frame/Page';
import { go, goHomeFresh } from '../../frame/nav';
import { startStudio } from '../../frame/start';
import { currentEnvironment } from '../../frame/environment';
import { thisPlatform } from '../../frame/platformName';
import { applyLowSpec, machine, storedLowChoice } from '../../frame/slowComputer';
import { setShared } from '../../frame/core/studio';
import { setEnvironment } from '../../frame/core/servers';
import { OpenRoomFile, type RoomFileRead } from '../../frame/roomFile';
import { lazyPart, loadPart, partView, type Parts } from '../../frame/parts';
import { entryLine, environmentChoices, lowAuto, type LowChoice } from './rules';
import { useErrorEntries } from './youHooks';
import { detailsText, ERRORS_START, errorsReducer, lowSpecNote } from './youModel';
import { Group, Row, youBack } from './youParts';

const UpdatesGroup = partView('UpdatesGroup');
const NotifyChoices = partView('NotifyChoices');
const LockRow = partView('LockRow');
const RoomFileViewer = lazyPart('RoomFileViewer');
type RoomFile = Parameters<Parts['RoomFileViewer']>[0]['file'];
// The reel reads a room file only once one has been chosen.
const readRoomFileChosen = (file: File): Promise<RoomFileRead<RoomFile>> => loadPart('ReelModule').then((m) => m.openChosenFile(file));

const lowSpecNow = () => document.documentElement.classList.contains('low-spec');

function LowSpecRow() {
  const [choice, setChoice] = useState<LowChoice>(storedLowChoice);
  const [on, setOn] = useState(lowSpecNow);
  const m = machine();
  const pick = (c: LowChoice) => {
    setChoice(c);
    setOn(applyLowSpec(c));
  };
  return (
    <Row label={translate('low.label')} note={lowSpecNote(choice, on, m, lowAuto(m.memory, m.cores), translate)}>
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

export function ComputerPage() {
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
    const text = detailsText({ version, envName: env?.name ?? '', lang: s.lang, lowSpec: lowSpecNow(), userAgent: navigator.userAgent }, translate);
    navigator.clipboard?.writeText(text).then(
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

export function ErrorsPage() {
  const [{ entries, status }, dispatch] = useReducer(errorsReducer, ERRORS_START);
  useErrorEntries(dispatch);
  const clear = async () => {
    if (!(await confirmDialog(translate('res.clearAsk'), translate('res.clear')))) return;
    try {
      await clearErrors();
      dispatch({ kind: 'cleared', text: translate('res.cleared') });
    } catch (e) {
      dispatch({ kind: 'failed', text: e instanceof Error ? e.message : String(e) });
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
