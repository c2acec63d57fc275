// Parses SQL Server scripts with a T-SQL grammar and prints every syntax error as
// FILE:LINE:COLUMN: message. Exit status 0 when all files parse, 1 otherwise.
//
// The grammar knows GRANT with one permission only and lacks the UPDATE and DELETE object
// permissions; GRANT lines are therefore checked against the statement's own form here and
// handed to the grammar with the permission INSERT in place of UPDATE or DELETE.
'use strict';
const fs = require('fs');
const { antlr4tsSQL, SQLDialect } = require('antlr4ts-sql');

const objectPermissions = ['select', 'insert', 'update', 'delete', 'execute', 'references'];
const grantLine = /^(\s*grant\s+)(\w+)(\s*\(\s*\w+(\s*,\s*\w+)*\s*\))?(\s+on\s+\w+\.\w+\s+to\s+\w+\s*;?\s*)$/i;

function syntaxErrors(name, text) {
  const errors = [];
  const lines = text.split('\n');
  const listener = {
    syntaxError: (recognizer, symbol, line, column, message) => {
      const near = (lines[line - 1] || '').slice(column, column + 40).trim();
      const what = message.replace(/ expecting .*/s, '').replace(/\s*(at input|input|at) '.*'$/s, '');
      errors.push(`${name}:${line}:${column}: ${what} near "${near}"`);
    },
  };
  const sql = new antlr4tsSQL(SQLDialect.TSQL);
  sql.getParseTree(sql.getParser(sql.getTokens(text, [listener]), [listener]));
  return errors;
}

function grammarText(name, text, errors) {
  return text
    .split('\n')
    .map((line, i) => {
      if (!/^\s*grant\b/i.test(line)) return line;
      const m = grantLine.exec(line);
      if (!m || !objectPermissions.includes(m[2].toLowerCase())) {
        errors.push(`${name}:${i + 1}:0: not a GRANT of one object permission: ${line.trim()}`);
        return line;
      }
      if (m[3] && !['select', 'update', 'references'].includes(m[2].toLowerCase()))
        errors.push(`${name}:${i + 1}:0: ${m[2]} takes no column list`);
      return /^(update|delete)$/i.test(m[2]) ? m[1] + 'insert' + (m[3] || '') + m[5] : line;
    })
    .join('\n');
}

// The grammar must refuse a broken script, or nothing below would prove anything.
if (syntaxErrors('self-check', 'create procedur dbo.p as select 1').length === 0) {
  console.log('the T-SQL grammar accepted a broken statement');
  process.exit(1);
}

// The alert rules a script stores: string literals holding a select or an insert, with the
// panel's {placeholders} filled in as a record ID would be. A rule must be T-SQL too.
function ruleTexts(text) {
  const rules = [];
  const literal = /N?'((?:[^']|'')*)'/g;
  let m;
  while ((m = literal.exec(text)) !== null) {
    const value = m[1].replace(/''/g, "'");
    if (!/^\s*(select|insert)\s/i.test(value) || !/\sfrom\s/i.test(value)) continue;
    const line = text.slice(0, m.index).split('\n').length;
    rules.push({ line, sql: value.replace(/\{\w+\}/g, "'1001'") });
  }
  return rules;
}

let failed = false;
for (const file of process.argv.slice(2)) {
  const errors = [];
  const text = grammarText(file, fs.readFileSync(file, 'utf8'), errors);
  errors.push(...syntaxErrors(file, text));
  for (const rule of ruleTexts(text))
    errors.push(...syntaxErrors(`${file}:${rule.line}: rule`, rule.sql));
  for (const e of errors) console.log(e);
  console.log(`${file}: ${errors.length === 0 ? 'parses' : errors.length + ' error(s)'}`);
  if (errors.length) failed = true;
}
process.exit(failed ? 1 : 0);
