// The web panel in Debian's Chromium, headless, against a kiv-serve on the sample association:
// what a staff member and a portal's member see and do, the escaping of rule output, and the
// sites that may frame the panel. Saves the picture of the panel the README shows
// (KIV_WEB_SCREENSHOT).
'use strict';
const { test, before, after } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const { chromium } = require('playwright-core');
const fx = require('./fixture');

const browserPath = process.env.KIV_CHROMIUM || '/usr/bin/chromium';
const screenshot = process.env.KIV_WEB_SCREENSHOT;
// The page arithmetic the desktop panel's test checks (tests/kiv/rules/page_cases.json).
const pageCases = JSON.parse(fs.readFileSync(process.env.KIV_PAGE_CASES, 'utf8'));

let dir;
let db;
let server;
let portal;
let stranger;
let browser;
let staffToken;
let portalToken;

before(async () => {
  dir = fx.workFolder();
  db = fx.sampleDatabase(dir);
  staffToken = fx.addClient(db, 'desk', ['--staff', '--groups', 'ACTIONS']);
  portalToken = fx.addClient(db, 'portal', ['--groups', 'WEB,XSS']);
  portal = await fx.startPortal({});
  stranger = await fx.startPortal({});
  server = await fx.startServer(db, ['--allowed-origins', `${portal.origin},https://portal.example`]);
  const frame = (url) => `<!doctype html><title>Portal</title><iframe id="alerts" src="${url}" width="240" height="420"></iframe>`;
  portal.pages['/member'] = frame(`${server.url}/panel?ticket=${await fx.ticket(server, portalToken, 'WEB', '1001', 'alice')}`);
  stranger.pages['/member'] = frame(`${server.url}/panel?ticket=${await fx.ticket(server, portalToken, 'WEB', '1001', 'alice')}`);
  browser = await chromium.launch({
    executablePath: browserPath,
    headless: true,
    // Nothing but the loopback: every other host name fails to resolve.
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync',
      '--host-resolver-rules=MAP * ~NOTFOUND , EXCLUDE 127.0.0.1'],
  });
});

after(async () => {
  if (browser) await browser.close();
  if (server) assert.equal(await server.stop(), 0, 'kiv-serve stops cleanly on SIGTERM');
  if (portal) await portal.stop();
  if (stranger) await stranger.stop();
});

// A new browser context of its own with the clipboard allowed, and the panel of a ticket.
async function openPanel(ticket, deviceScaleFactor = 1) {
  const context = await browser.newContext({ viewport: { width: 240, height: 420 }, deviceScaleFactor });
  await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: server.url });
  const page = await context.newPage();
  const problems = [];
  page.on('pageerror', (e) => problems.push(String(e)));
  page.on('console', (m) => { if (m.type() === 'error') problems.push(m.text()); });
  await page.goto(`${server.url}/panel?ticket=${encodeURIComponent(ticket)}`);
  await page.waitForFunction(() => document.getElementById('panel').getAttribute('aria-busy') === 'false');
  return { context, page, problems };
}

const keywords = (page) => page.$$eval('#alerts .keyword', (els) => els.map((e) => e.textContent));

test('the page arithmetic is the desktop panel\'s', async () => {
  const { context, page } = await openPanel(await fx.ticket(server, staffToken, '', '1003', 'MANAGER'));
  const got = await page.evaluate((cases) => cases.map((c) => {
    const p = window.kivPanel.page;
    return { ...c, more: p.moreText(c.first, c.alerts), max: p.scrollMax(c.alerts),
      last: p.lastShown(c.first, c.alerts), scrolls: p.scrolls(c.alerts) };
  }), pageCases.cases);
  assert.deepEqual(got, pageCases.cases);
  assert.equal(await page.textContent('#more'), '1-0', 'a record without alerts');
  await context.close();
});

test('staff on the sample: five alerts, paging, zoom view, copy, Launch link, SQL action', async () => {
  // A high-density screen: the icons come from their 64-pixel pictures.
  const { context, page, problems } = await openPanel(await fx.ticket(server, staffToken, '', '1001', 'MANAGER'), 2);

  // The special-handling note asks to pop up by itself.
  const zoom = page.locator('#zoom');
  await zoom.waitFor({ state: 'visible' });
  assert.equal(await page.textContent('#zoom-title'), 'Special handling note');
  await page.keyboard.press('Escape');
  await zoom.waitFor({ state: 'hidden' });

  assert.equal(await page.locator('#alerts .alert').count(), 5);
  assert.equal(await page.textContent('#more'), '1-5 (10)');
  const first = await keywords(page);
  assert.deepEqual(first.slice(0, 2), ['Special handling', 'Unpaid invoice 50101']);
  assert.match(await page.textContent('#overview'), /^Alice Marsh \(Fellow\)/);
  const icon = page.locator('#alerts .alert .icon').first();
  await icon.evaluate((img) => img.decode());
  assert.match(await icon.evaluate((img) => img.currentSrc), /@2x\.png$/, 'the 64-pixel picture');
  if (screenshot) await page.screenshot({ path: screenshot });

  // Paging: one alert at a time, by mouse and by keyboard; the up arrow is off on page one.
  assert.ok(await page.locator('#up').isDisabled());
  await page.click('#down');
  assert.equal(await page.textContent('#more'), '2-6 (10)');
  assert.deepEqual((await keywords(page)).slice(0, 4), first.slice(1));
  await page.focus('#down');
  for (let i = 0; i < 4; i += 1) await page.keyboard.press('Enter');
  assert.equal(await page.textContent('#more'), '6-10 (10)');
  assert.ok(await page.locator('#down').isDisabled(), 'the last page');
  await page.focus('#up');
  for (let i = 0; i < 5; i += 1) await page.keyboard.press('Space');
  assert.equal(await page.textContent('#more'), '1-5 (10)');

  // Zoom view of the invoice: its title, its description and its rank; keyboard first.
  const invoice = page.locator('#alerts .alert', { hasText: 'Unpaid invoice 50101' });
  await invoice.locator('.keyword').focus();
  await page.keyboard.press('Enter');
  await zoom.waitFor({ state: 'visible' });
  assert.equal(await page.textContent('#zoom-title'), 'Unpaid invoice 50101');
  assert.match(await page.textContent('#zoom-text'), /^Annual dues of .*\nBalance due: 180\.00$/s);
  assert.equal(await page.textContent('#zoom-rank'), 'Rank=2');
  await page.click('#zoom-ok');
  await zoom.waitFor({ state: 'hidden' });

  // Copy: the invoice number reaches the clipboard.
  const copy = invoice.getByRole('button', { name: 'Copy: Copy the invoice number' });
  await copy.click();
  await page.waitForFunction(() => document.getElementById('status').textContent !== '');
  assert.equal(await page.evaluate(() => navigator.clipboard.readText()), '50101');

  // Launch: a link that opens the renewal page in a new tab (answered here, not on the net).
  await context.route('https://www.norvale.example/**', (route) =>
    route.fulfill({ status: 200, contentType: 'text/html', body: '<title>Renewal</title>' }));
  const lapsed = page.locator('#alerts .alert', { hasText: 'Membership lapsed' });
  const link = lapsed.getByRole('link', { name: 'Open the renewal page' });
  assert.equal(await link.getAttribute('target'), '_blank');
  const [tab] = await Promise.all([context.waitForEvent('page'), link.click()]);
  await tab.waitForLoadState();
  assert.equal(tab.url(), 'https://www.norvale.example/renew?member=1001');
  assert.equal(await tab.title(), 'Renewal');
  await tab.close();

  // Staff SQL action: a button, a confirmation, then the service runs the kept statement.
  const paid = () => fx.query(db, 'select BALANCE from dbo.Invoice where INVOICE_NUM = 50101')[0][0];
  assert.notEqual(Number(paid()), 0);
  await invoice.getByRole('button', { name: 'Mark this invoice paid' }).click();
  await page.locator('#confirm').waitFor({ state: 'visible' });
  assert.equal(await page.textContent('#confirm-text'), 'Mark this invoice paid');
  await page.click('#confirm-cancel');
  assert.notEqual(Number(paid()), 0, 'cancelled: nothing ran');
  await invoice.getByRole('button', { name: 'Mark this invoice paid' }).click();
  await page.click('#confirm-perform');
  await page.waitForFunction(() => document.getElementById('status').textContent.startsWith('The action'));
  assert.equal(await page.textContent('#status'), 'The action was launched successfully.');
  assert.equal(Number(paid()), 0);

  assert.deepEqual(problems, []);
  await context.close();
});

test('every value of a rule that looks like markup shows as text', async () => {
  const { context, page, problems } = await openPanel(await fx.ticket(server, portalToken, 'XSS', '1001', 'alice'));
  const row = page.locator('#alerts .alert').first();
  assert.equal(await row.locator('.keyword').textContent(), '<script>window.kivInjected = 1</script>');
  assert.equal(await row.locator('.keyword').getAttribute('title'), '<i onmouseover="window.kivInjected = 4">tip</i>');
  await row.locator('.keyword').hover();
  await row.locator('.keyword').click();
  assert.equal(await page.textContent('#zoom-title'), '"><img src=x onerror="window.kivInjected = 3">');
  assert.equal(await page.textContent('#zoom-text'), '<b>bold</b><img src=x onerror="window.kivInjected = 2">');
  await page.click('#zoom-ok');
  const copy = row.locator('.clip');
  assert.equal(await copy.getAttribute('title'), '"><svg onload="window.kivInjected = 6">');
  await copy.click();
  await page.waitForFunction(() => document.getElementById('status').textContent !== '');
  assert.equal(await page.evaluate(() => navigator.clipboard.readText()), '<script>window.kivInjected = 5</script>');
  const link = row.locator('a.action');
  assert.equal(await link.getAttribute('aria-label'), '<img src=x onerror="window.kivInjected = 8">');
  assert.equal(new URL(await link.getAttribute('href')).hostname, 'portal.example');
  // A Launch of a script address is no link at all.
  const second = page.locator('#alerts .alert').nth(1);
  assert.equal(await second.locator('a').count(), 0);
  assert.ok(await second.locator('.action').isDisabled());

  // Nothing ran, and the page holds no element the rule's texts name.
  assert.equal(await page.evaluate(() => window.kivInjected), undefined);
  assert.equal(await page.locator('script:not([src]), b, i, svg, img:not(.icon)').count(), 0);
  assert.deepEqual(problems, []);
  await context.close();
});

test('the panel fits in a frame of the allowed sites only', async () => {
  const answer = await fetch(`${server.url}/panel?ticket=x`);
  const policy = answer.headers.get('content-security-policy');
  const ancestors = /frame-ancestors ([^;]*)/.exec(policy)[1].trim().split(/\s+/);
  assert.deepEqual(ancestors, [portal.origin, 'https://portal.example']);

  const context = await browser.newContext();
  const page = await context.newPage();
  await page.goto(`${portal.origin}/member`);
  const framed = page.frameLocator('#alerts');
  await framed.locator('#more').filter({ hasText: /^1-/ }).waitFor();
  assert.equal(await framed.locator('#alerts .alert').count() > 0, true);

  const blocked = await context.newPage();
  const refused = new Promise((resolve) => blocked.on('console', (m) => {
    if (/frame-ancestors/.test(m.text())) resolve(m.text());
  }));
  await blocked.goto(`${stranger.origin}/member`);
  await refused;
  const frame = blocked.frames().find((f) => f !== blocked.mainFrame());
  assert.equal(await frame.locator('#more').count(), 0, 'another site shows no panel');
  await context.close();
});
