// People › Handovers: what was open when someone stopped working in the unit, the successor the head names, and for
// the head the projects listed with the unit and the unit's log.
import { useCallback, useEffect, useState } from 'react';
import { translate, translateCount } from '../../../i18n/lang';
import { Button, Buttons, Dialog, EmptyLine, Loading, Said, Tabs } from '../../../frame/kit3';
import { get, post, refusalText, unitPath, type Member } from './api';
import { needsSuccessor, nothingOpen, successors, type HandoverPack } from './rulesLibrary';
import { CloseButton, MemberSelect } from './dayParts';
import { BarNote } from './parts';
import type { Receipt } from '../../../frame/bar';
import './officeDay.css';

interface PacksAnswer {
  packs: HandoverPack[];
  head?: boolean;
}

export function Handovers({ unit }: { unit: string }) {
  const [answer, setAnswer] = useState<PacksAnswer | null>(null);
  const [members, setMembers] = useState<Member[]>([]);
  const [tab, setTab] = useState<'packs' | 'projects' | 'log'>('packs');
  const [open, setOpen] = useState<string | null>(null);
  const [error, setError] = useState('');

  const load = useCallback(() => {
    get<PacksAnswer>(unitPath(unit, '/handovers')).then(
      (a) => setAnswer({ packs: a?.packs ?? [], head: !!a?.head }),
      (e) => setError(refusalText(e)),
    );
    get<{ members: Member[] }>(unitPath(unit, '/members')).then((m) => setMembers(m.members ?? []), () => setMembers([]));
  }, [unit]);
  useEffect(load, [load]);

  if (!answer) return error ? <Said ok={false}>{error}</Said> : <Loading />;
  const pack = answer.packs.find((p) => p.id === open) ?? null;
  return (
    <section className="od-handovers" data-screen="handovers">
      <h1>{translate('ofc.ho.title')}</h1>
      {answer.head && (
        <Tabs
          label={translate('ofc.ho.title')}
          value={tab}
          onChange={setTab}
          tabs={[
            { id: 'packs', label: translate('ofc.h.packs') },
            { id: 'projects', label: translate('ofc.h.projects') },
            { id: 'log', label: translate('ofc.h.log') },
          ]}
        />
      )}
      {tab === 'packs' &&
        (answer.packs.length === 0 ? (
          <EmptyLine>{translate('ofc.ho.none')}</EmptyLine>
        ) : (
          <ul className="ou-list">
            {answer.packs.map((p) => (
              <li key={p.id} data-pack={p.id} data-state={p.state}>
                <button type="button" className="ou-row" onClick={() => setOpen(p.id)}>
                  <span>
                    {translate(`ofc.h.ev.${p.event}`, { name: p.from })} · {p.made.slice(0, 10)} · {p.to ? translate('ofc.h.to', { name: p.to }) : translate('ofc.h.nobody')}
                  </span>
                  <span>
                    {needsSuccessor(p) && <span className="ou-chip">{translate('ofc.h.needsSuccessor')}</span>}
                    <span className="ou-chip">{translate(`ofc.h.st.${p.state}`)}</span>
                  </span>
                </button>
              </li>
            ))}
          </ul>
        ))}
      {tab === 'projects' && <UnitProjects unit={unit} />}
      {tab === 'log' && <UnitLog unit={unit} />}
      {pack && (
        <PackDialog
          unit={unit}
          pack={pack}
          members={members}
          onClose={() => setOpen(null)}
          onChanged={(a) => setAnswer({ ...answer, packs: a.packs ?? answer.packs })}
        />
      )}
    </section>
  );
}

function PackDialog({ unit, pack: p, members, onClose, onChanged }: { unit: string; pack: HandoverPack; members: Member[]; onClose: () => void; onChanged: (a: PacksAnswer) => void }) {
  const [to, setTo] = useState('');
  const [said, setSaid] = useState<{ ok: boolean; text: string } | null>(null);
  const send = async (body: Record<string, unknown>, done: string) => {
    try {
      onChanged(await post<PacksAnswer>(unitPath(unit, `/handovers/${encodeURIComponent(p.id)}`), body));
      setSaid({ ok: true, text: translate(done) });
    } catch (e) {
      setSaid({ ok: false, text: refusalText(e) });
    }
  };
  // The head's note is kept as soon as it is sent from the bar; its undo writes the note that was there before.
  const keepNote = async (words: string): Promise<Receipt> => {
    const before = p.note ?? '';
    const path = unitPath(unit, `/handovers/${encodeURIComponent(p.id)}`);
    onChanged(await post<PacksAnswer>(path, { note: words }));
    return {
      t: translate('ofc.h.noteKept'),
      undo: async () => {
        onChanged(await post<PacksAnswer>(path, { note: before }));
        return translate('ofc.h.noteBack');
      },
    };
  };
  const i = p.items ?? {};
  const choices = successors(members, p);
  return (
    <Dialog title={translate(`ofc.h.ev.${p.event}`, { name: p.from })} className="od-pack">
      <h3>{translate('ofc.h.open')}</h3>
      {nothingOpen(p) ? (
        <p>{translate('ofc.h.nothingOpen')}</p>
      ) : (
        <ul className="ou-list">
          {(i.courses ?? []).map((c) => (
            <li key={`c${c.title}`}>{translate('ofc.h.course', { title: c.title })}</li>
          ))}
          {!!i.requests && <li>{translateCount('ofc.h.requests', i.requests, { n: i.requests })}</li>}
          {!!i.invitations && <li>{translateCount('ofc.h.invitations', i.invitations, { n: i.invitations })}</li>}
          {(i.projects ?? []).map((x) => (
            <li key={`p${x.title}`}>{translate('ofc.h.project', { title: x.title })}</li>
          ))}
          {i.curator && <li>{translate('ofc.h.curator')}</li>}
        </ul>
      )}
      <p>
        {translate(`ofc.h.st.${p.state}`)} · {p.to ? translate('ofc.h.to', { name: p.to }) : translate('ofc.h.nobody')}
        {p.accepted ? ` · ${translate('ofc.h.accepted', { day: p.accepted.slice(0, 10) })}` : ''}
      </p>
      {p.fromNote && <p>{translate('ofc.h.fromNote', { note: p.fromNote })}</p>}
      {p.mayWrite && p.state === 'open' ? (
        <>
          <label className="ou-field">
            {translate('ofc.h.successor')}
            <MemberSelect name="successor" label={translate('ofc.h.successor')} members={choices} value={to} onChange={setTo} />
          </label>
          <BarNote id="pack-note" label="ofc.h.note" to={p.to || translate('ofc.h.theSuccessor')} note={p.note ?? ''} keep={keepNote} />
        </>
      ) : (
        p.note && <p>{translate('ofc.h.headNote', { note: p.note })}</p>
      )}
      {said && <Said ok={said.ok}>{said.text}</Said>}
      <Buttons>
        {p.mayWrite && p.state === 'open' && (
          <>
            <Button kind="primary" disabled={!to} onClick={() => void send({ to }, 'ofc.h.named')}>
              {translate('ofc.h.name')}
            </Button>
          </>
        )}
        <CloseButton onClose={onClose} />
      </Buttons>
    </Dialog>
  );
}

function UnitProjects({ unit }: { unit: string }) {
  const [list, setList] = useState<{ title: string; pi: string; since: string }[] | null>(null);
  useEffect(() => {
    get<{ projects: { title: string; pi: string; since: string }[] }>(unitPath(unit, '/projects')).then((a) => setList(a.projects ?? []), () => setList([]));
  }, [unit]);
  if (!list) return <Loading />;
  if (list.length === 0) return <EmptyLine>{translate('ofc.h.noProjects')}</EmptyLine>;
  return (
    <ul className="ou-list">
      {list.map((p) => (
        <li key={p.title}>
          {p.title} · {p.pi} · {p.since}
        </li>
      ))}
    </ul>
  );
}

function UnitLog({ unit }: { unit: string }) {
  const [list, setList] = useState<{ who: string; action: string; about: string; at: string; detail?: string }[] | null>(null);
  useEffect(() => {
    get<{ entries: { who: string; action: string; about: string; at: string; detail?: string }[] }>(unitPath(unit, '/audit')).then((a) => setList(a.entries ?? []), () => setList([]));
  }, [unit]);
  if (!list) return <Loading />;
  const action = (a: string) => {
    const text = translate(`ofc.lg.${a}`);
    return text === `ofc.lg.${a}` ? a : text;
  };
  return (
    <ul className="ou-list">
      {list.map((e, i) => (
        <li key={i}>
          {e.who || translate('ofc.h.system')} · {action(e.action)} · {e.about} · {e.at.slice(0, 10)} {e.at.slice(11, 16)}
          {e.detail ? ` · ${e.detail}` : ''}
        </li>
      ))}
    </ul>
  );
}
