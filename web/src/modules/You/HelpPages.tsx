// The You page's Keys, About and bug report sub-pages.
import { useEffect, useReducer, useRef, useState } from 'react';
import { translate, translateCount } from '../../i18n/lang';
import { errorReportText } from '../../boot/reporter';
import { Pills, Said, useStudio } from '../../frame/kit3';
import { Page } from '../../frame/Page';
import { go } from '../../frame/nav';
import { betaShown, currentEnvironment } from '../../frame/environment';
import { thisPlatform } from '../../frame/platformName';
import { KEY_GROUPS, macKeyText, setSlashKey, slashKeyOn, SITE_PAGES } from './rules';
import { useErrorEntries } from './youHooks';
import { REPORT_START, reportEntries, reportReducer } from './youModel';
import { openSitePage, Row, youBack } from './youParts';

export function KeysPage() {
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

export function AboutPage() {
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

export const RECEIPT_AFTER = 900;

export function ReportPage() {
  const version = useStudio((s) => String(s.state?.version ?? ''));
  const [report, dispatch] = useReducer(reportReducer, REPORT_START);
  const timer = useRef<ReturnType<typeof setTimeout>>(undefined);
  useErrorEntries(dispatch);
  useEffect(() => () => clearTimeout(timer.current), []);
  const open = async () => {
    const entries = reportEntries(report);
    if (entries.length) {
      const text = errorReportText(entries, translate('res.logHead', { v: version }));
      const ok = await navigator.clipboard?.writeText(text).then(
        () => true,
        () => false,
      );
      const line = ok ? translate('res.copied', { keys: 'Ctrl+V' }) : translate('res.copyFailed');
      dispatch({ kind: 'copied', ok: !!ok, text: line });
      clearTimeout(timer.current);
      timer.current = setTimeout(() => dispatch({ kind: 'receipt', text: line }), RECEIPT_AFTER);
    }
    go({ kind: 'page', page: { id: 'bug', from: 'app', v: version, where: 'you' } });
  };
  const n = report.entries.length;
  return (
    <Page title={translate('beta.report')} sub={translate('yp.reportHead')} back={youBack()}>
      <p>{translate('yp.reportWhat')}</p>
      <p>{translate('yp.reportForm')}</p>
      {n > 0 && (
        <label className="set-check">
          <input type="checkbox" checked={report.attach} onChange={(e) => dispatch({ kind: 'attach', on: e.target.checked })} />
          <span>{translate('res.attach')}</span>
          <small className="set-note">{translateCount('res.attachHint', n, { n })}</small>
        </label>
      )}
      <button type="button" className="pane-btn primary" data-act="report" onClick={() => void open()}>
        {translate('yp.reportOpen')}
      </button>
      {report.said && <Said ok={report.said.ok}>{report.said.text}</Said>}
      {report.receipt && <p className="set-note" data-receipt="">{report.receipt}</p>}
      <p className="set-note">{translate('yp.reportNote', { v: version })}</p>
    </Page>
  );
}
