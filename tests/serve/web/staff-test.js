// The staff side of kiv-serve over real HTTP on the loopback: SQL actions kept on the server
// under handles, run once for the ticket they were answered to; what other clients never see.
'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fx = require('./fixture');

let db;
let server;
let shortLived;
let staffToken;
let portalToken;

before(async () => {
  db = fx.sampleDatabase(fx.workFolder());
  staffToken = fx.addClient(db, 'desk', ['--staff', '--groups', 'ACTIONS']);
  portalToken = fx.addClient(db, 'portal', ['--groups', 'WEB,XSS,ACTIONS']);
  server = await fx.startServer(db);
  shortLived = await fx.startServer(db, ['--action-lifetime', '1']);
});

after(async () => {
  if (server) assert.equal(await server.stop(), 0);
  if (shortLived) assert.equal(await shortLived.stop(), 0);
});

async function alerts(srv, ticket) {
  const answer = await fetch(`${srv.url}/api/v1/alerts?ticket=${encodeURIComponent(ticket)}`);
  const text = await answer.text();
  assert.equal(answer.status, 200, text);
  return { text, body: JSON.parse(text) };
}

function alertNamed(body, keyword) {
  const found = body.alerts.find((a) => a.keyword === keyword);
  assert.ok(found, `no alert "${keyword}" in ${JSON.stringify(body)}`);
  return found;
}

async function perform(srv, handle, ticket) {
  const answer = await fetch(`${srv.url}/api/v1/actions/${encodeURIComponent(handle)}` +
    `?ticket=${encodeURIComponent(ticket)}`, { method: 'POST' });
  return { status: answer.status, body: await answer.json() };
}

const actionLog = () => fx.query(db, 'select USER_NAME, KEY_VALUE from dbo.web_action_log order by rowid');
const clearLog = () => fx.query(db, 'delete from dbo.web_action_log');

test('a staff action runs once, for the ticket\'s user, with the key filled in', async () => {
  clearLog();
  const ticket = await fx.ticket(server, staffToken, 'ACTIONS', '1001', 'mgr');
  const { text, body } = await alerts(server, ticket);
  const log = alertNamed(body, 'Log the action');
  assert.deepEqual(Object.keys(log.action).sort(), ['description', 'handle', 'type']);
  assert.equal(log.action.type, 'SQL');
  assert.equal(log.action.description, 'Log it');
  assert.match(log.action.handle, /^[A-Za-z0-9_-]{22}$/);
  // An action type written " sql" is an SQL action too, as on the desktop.
  assert.equal(alertNamed(body, 'Lower-case sql').action.type, 'SQL');
  // Staff get handles, never statements or workflow server texts.
  for (const secret of ['insert into', 'delete from', 'MAIN;42']) assert.ok(!text.includes(secret), secret);
  assert.equal(alertNamed(body, 'Welcome pack').action, null);

  const first = await perform(server, log.action.handle, ticket);
  assert.equal(first.status, 200, JSON.stringify(first.body));
  assert.deepEqual(actionLog(), [['mgr', "K'1"]]);
  const again = await perform(server, log.action.handle, ticket);
  assert.equal(again.status, 404, 'a handle runs once');
  assert.deepEqual(actionLog(), [['mgr', "K'1"]]);
});

test('a handle is refused for another ticket, once expired, and to a non-staff ticket', async () => {
  clearLog();
  const mine = await fx.ticket(server, staffToken, 'ACTIONS', '1001', 'mgr');
  const theirs = await fx.ticket(server, staffToken, 'ACTIONS', '1001', 'other');
  const handle = alertNamed((await alerts(server, mine)).body, 'Log the action').action.handle;

  assert.equal((await perform(server, handle, theirs)).status, 404, 'another ticket\'s handle');
  const portal = await fx.ticket(server, portalToken, 'ACTIONS', '1001', 'mgr');
  assert.equal((await perform(server, handle, portal)).status, 403, 'a non-staff ticket');
  assert.equal((await perform(server, handle, `${mine}x`)).status, 401, 'an altered ticket');
  assert.equal((await perform(server, 'AAAAAAAAAAAAAAAAAAAAAA', mine)).status, 404, 'an unknown handle');
  const noTicket = await fetch(`${server.url}/api/v1/actions/${handle}`, { method: 'POST' });
  assert.equal(noTicket.status, 401);
  const get = await fetch(`${server.url}/api/v1/actions/${handle}?ticket=${mine}`);
  assert.equal(get.status, 405);
  assert.deepEqual(actionLog(), [], 'nothing ran');
  // Refusals used nothing up: the handle still runs for its own ticket.
  assert.equal((await perform(server, handle, mine)).status, 200);
  assert.deepEqual(actionLog(), [['mgr', "K'1"]]);

  clearLog();
  const short = await fx.ticket(shortLived, staffToken, 'ACTIONS', '1001', 'mgr');
  const expiring = alertNamed((await alerts(shortLived, short)).body, 'Log the action').action.handle;
  await new Promise((r) => setTimeout(r, 1300));
  assert.equal((await perform(shortLived, expiring, short)).status, 401, 'an expired handle');
  assert.deepEqual(actionLog(), []);
});

test('no answer to a non-staff client holds an SQL or TaskCentre action text', async () => {
  const ticket = await fx.ticket(server, portalToken, 'ACTIONS', '1001', 'alice');
  const viaTicket = await alerts(server, ticket);
  const viaToken = await fetch(`${server.url}/api/v1/alerts?group=ACTIONS&id=1001`,
    { headers: { authorization: `Bearer ${portalToken}` } });
  const tokenText = await viaToken.text();
  assert.equal(viaToken.status, 200, tokenText);
  for (const text of [viaTicket.text, tokenText]) {
    const body = JSON.parse(text);
    assert.equal(body.alerts.length, 3);
    for (const a of body.alerts) assert.equal(a.action, null, a.keyword);
    for (const secret of ['insert into', 'delete from', 'MAIN;42', 'handle']) {
      assert.ok(!text.includes(secret), secret);
    }
  }
});

test('staff may ask for the desktop rules with their database user; other clients may not', async () => {
  const ticket = await fx.ticket(server, staffToken, '', '1001', 'MANAGER');
  const { body } = await alerts(server, ticket);
  assert.equal(body.group, '');
  assert.equal(body.alerts.length, 10);
  assert.match(body.overview, /^Alice Marsh \(Fellow\)/);
  const invoice = alertNamed(body, 'Unpaid invoice 50101');
  assert.equal(invoice.action.type, 'SQL');
  assert.equal(alertNamed(body, 'Membership lapsed').action.type, 'Launch');

  const refused = await fetch(`${server.url}/api/v1/tickets`, {
    method: 'POST',
    headers: { authorization: `Bearer ${portalToken}`, 'content-type': 'application/json' },
    body: JSON.stringify({ group: '', record: '1001', user: 'MANAGER' }),
  });
  assert.equal(refused.status, 403);
});
