// What the web tests share: a copy of the sample association database with the tests' own
// rules, a kiv-serve on the loopback that answers from it, its API clients and tickets, and
// small pages of a "portal" on other loopback ports.
'use strict';
const { spawn, execFileSync } = require('node:child_process');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');

const bin = process.env.KIV_BIN_DIR;
const source = process.env.KIV_SOURCE_DIR;
if (!bin || !source) throw new Error('KIV_BIN_DIR and KIV_SOURCE_DIR must be set');
const kivSql = path.join(bin, 'kiv-sql');
const kivServe = path.join(bin, 'kiv-serve');

// A new folder of its own for one test file; removed when the process ends.
function workFolder() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'kiv-web-'));
  process.on('exit', () => fs.rmSync(dir, { recursive: true, force: true }));
  return dir;
}

// The sample association database plus the web tests' rules, in `dir`.
function sampleDatabase(dir) {
  const db = path.join(dir, 'norvale.db');
  execFileSync(kivSql, ['--create', '-S', db]);
  for (const script of ['embedded/host_tables.sql', 'embedded/KIV_install.sql',
    'embedded/KIV_fixed_text.sql', 'sample/sample_association.sql']) {
    execFileSync(kivSql, ['-S', db, '--quiet', '-i', path.join(source, 'sql', script)]);
  }
  execFileSync(kivSql, ['-S', db, '--quiet', '-i', path.join(__dirname, 'web_test_rules.sql')]);
  return db;
}

// The rows of a query on the database, each an array of texts (tab-separated output).
function query(db, sql) {
  const out = execFileSync(kivSql, ['-S', db, '-h', '-1', '-W', '--quiet', '-Q', sql]);
  return String(out).split('\n').filter((l) => l !== '').map((l) => l.split('\t'));
}

// Runs `kiv-serve -S db ARGS...` to its end and returns its standard output.
function serveTool(db, args) {
  return String(execFileSync(kivServe, ['-S', db, ...args]));
}

// A new API client; returns its token (the one line its creation prints).
function addClient(db, name, args) {
  const lines = serveTool(db, ['--add-client', name, ...args]).split('\n').filter(Boolean);
  return lines[lines.length - 1].trim();
}

// Starts kiv-serve on a free loopback port; resolves to { url, stop, log }.
function startServer(db, args = []) {
  const child = spawn(kivServe, ['-S', db, '--listen', '127.0.0.1:0', '--workers', '2', ...args],
    { stdio: ['ignore', 'ignore', 'pipe'] });
  const log = [];
  return new Promise((resolve, reject) => {
    let buffered = '';
    let started = false;
    const timer = setTimeout(() => reject(new Error(`kiv-serve did not start:\n${log.join('\n')}`)), 15000);
    child.stderr.on('data', (chunk) => {
      buffered += chunk;
      let nl;
      while ((nl = buffered.indexOf('\n')) >= 0) {
        const line = buffered.slice(0, nl);
        buffered = buffered.slice(nl + 1);
        log.push(line);
        const m = /^listening on (\S+)/.exec(line);
        if (!started && m) {
          started = true;
          clearTimeout(timer);
          resolve({
            url: `http://${m[1]}`,
            log,
            stop: () => new Promise((done) => {
              if (child.exitCode !== null) return done(child.exitCode);
              child.once('exit', (code) => done(code));
              child.kill('SIGTERM');
            }),
          });
        }
      }
    });
    child.once('exit', (code) => {
      if (!started) {
        clearTimeout(timer);
        reject(new Error(`kiv-serve ended with ${code}:\n${log.join('\n')}`));
      }
    });
  });
}

// A ticket for `group`, `record` and `user`, asked for with a client's token.
async function ticket(server, token, group, record, user) {
  const answer = await fetch(`${server.url}/api/v1/tickets`, {
    method: 'POST',
    headers: { authorization: `Bearer ${token}`, 'content-type': 'application/json' },
    body: JSON.stringify({ group, record, user }),
  });
  const body = await answer.json();
  if (!answer.ok) throw new Error(`ticket refused: ${answer.status} ${JSON.stringify(body)}`);
  return body.ticket;
}

// A page server on a free loopback port: `pages` maps a path to an HTML text.
function startPortal(pages) {
  const server = http.createServer((req, res) => {
    const page = pages[new URL(req.url, 'http://portal').pathname];
    res.writeHead(page === undefined ? 404 : 200, { 'content-type': 'text/html; charset=utf-8' });
    res.end(page === undefined ? 'not found' : page);
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => resolve({
      origin: `http://127.0.0.1:${server.address().port}`,
      pages,
      stop: () => new Promise((done) => server.close(done)),
    }));
  });
}

module.exports = {
  workFolder, sampleDatabase, query, serveTool, addClient, startServer, ticket, startPortal,
};
