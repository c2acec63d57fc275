-- The web tests' own rules, added to the sample association.
-- Group XSS: every text of the alert looks like markup; the page must show it as text.
-- Group ACTIONS: an SQL action that logs who ran it for which key, and a TaskCentre action.
create table dbo.web_action_log (USER_NAME varchar(40), KEY_VALUE varchar(40));
go

insert into dbo.tkiv_AlertDefinitions (CRITERIA, ENABLED, DESCRIPTION, ALERT_TYPE, ALERT_ID, RuleGroup)
values ('select ''<script>window.kivInjected = 1</script>'' as KEYWORD,
  ''<b>bold</b><img src=x onerror="window.kivInjected = 2">'' as DESCRIPTION,
  ''"><img src=x onerror="window.kivInjected = 3">'' as TITLE_TEXT,
  ''<i onmouseover="window.kivInjected = 4">tip</i>'' as TOOLTIP_TEXT,
  1 as RANK, 7 as ICON,
  ''<script>window.kivInjected = 5</script>'' as CLIPBOARD_TEXT,
  ''"><svg onload="window.kivInjected = 6">'' as CLIPBOARD_DESCRIPTION,
  ''https://portal.example/search?q=%22%3E%3Cscript%3Ewindow.kivInjected=7%3C/script%3E'' as ACTION_TEXT,
  ''<img src=x onerror="window.kivInjected = 8">'' as ACTION_DESCRIPTION, ''Launch'' as ACTION_TYPE',
  1, 'Markup in every text', 'SQL', 'XSS', 'XSS');

insert into dbo.tkiv_AlertDefinitions (CRITERIA, ENABLED, DESCRIPTION, ALERT_TYPE, ALERT_ID, RuleGroup)
values ('select ''javascript: link'' as KEYWORD, ''A Launch of a script address'' as DESCRIPTION,
  2 as RANK, 8 as ICON,
  ''javascript:window.kivInjected=9'' as ACTION_TEXT, ''Launch'' as ACTION_TYPE',
  1, 'A script address as the action', 'SQL', 'XSSLINK', 'XSS');

insert into dbo.tkiv_AlertDefinitions (CRITERIA, ENABLED, DESCRIPTION, ALERT_TYPE, ALERT_ID, RuleGroup)
values ('select ''Log the action'' as KEYWORD, ''Logs who ran the action, for which key.'' as DESCRIPTION,
  1 as RANK, 136 as ICON, ''K''''1'' as KEY_VALUE,
  ''insert into dbo.web_action_log (USER_NAME, KEY_VALUE) values ('' || quote({user}) || '', ''''{'' || ''ID}'''')'' as ACTION_TEXT,
  ''Log it'' as ACTION_DESCRIPTION, ''SQL'' as ACTION_TYPE',
  1, 'An SQL action with the key filled in', 'SQL', 'LOGACTION', 'ACTIONS');

insert into dbo.tkiv_AlertDefinitions (CRITERIA, ENABLED, DESCRIPTION, ALERT_TYPE, ALERT_ID, RuleGroup)
values ('select ''Welcome pack'' as KEYWORD, ''Queued on the workflow server.'' as DESCRIPTION,
  2 as RANK, 19 as ICON, ''MAIN;42;'' || {id} || '';welcome'' as ACTION_TEXT,
  ''Queue it'' as ACTION_DESCRIPTION, ''TaskCentre'' as ACTION_TYPE',
  1, 'A TaskCentre action', 'SQL', 'TASK', 'ACTIONS');

insert into dbo.tkiv_AlertDefinitions (CRITERIA, ENABLED, DESCRIPTION, ALERT_TYPE, ALERT_ID, RuleGroup)
values ('select ''Lower-case sql'' as KEYWORD, ''An SQL action whose type is written in lower case.'' as DESCRIPTION,
  3 as RANK, 19 as ICON, ''delete from dbo.web_action_log'' as ACTION_TEXT,
  ''Clear the log'' as ACTION_DESCRIPTION, '' sql'' as ACTION_TYPE',
  1, 'An SQL action typed in lower case', 'SQL', 'LOWER', 'ACTIONS');
go
