-- A small association for trying the alert panel: members, invoices and notes, with alert
-- rules that show every kind of alert, and rules of the member portal (rule group WEB) for
-- kiv-serve. Runs after the install scripts. Written in T-SQL that runs unchanged on SQL Server
-- and on the embedded engine, so that its rules can be copied.
-- Member 1001 has many alerts (paging, automation, every action type), 1002 a few, 1003 none.

create table dbo.Name (
    ID varchar(10) not null primary key,
    FULL_NAME varchar(80) not null,
    MEMBER_TYPE varchar(20) not null,
    PAID_THRU varchar(10) not null,
    JOIN_DATE varchar(10) not null,
    EMAIL varchar(80) not null default '',
    PHONE varchar(30) not null default '',
    BOARD_MEMBER int not null default 0
);
create table dbo.Invoice (
    INVOICE_NUM int not null primary key,
    BT_ID varchar(10) not null,
    INVOICE_DATE varchar(10) not null,
    DESCRIPTION varchar(80) not null,
    BALANCE numeric(12, 2) not null
);
create index IX_Invoice_BT_ID on dbo.Invoice (BT_ID);
create table dbo.Name_Note (
    NOTE_ID int not null primary key,
    ID varchar(10) not null,
    NOTE_TYPE varchar(10) not null,
    NOTE_TEXT varchar(400) not null
);
create index IX_Name_Note_ID on dbo.Name_Note (ID);
go

insert into dbo.Name (ID, FULL_NAME, MEMBER_TYPE, PAID_THRU, JOIN_DATE, EMAIL, PHONE, BOARD_MEMBER) values
    ('1001', 'Alice Marsh', 'Fellow', convert(varchar(10), dateadd(month, -2, getdate()), 120),
        convert(varchar(10), dateadd(day, -40, getdate()), 120), '', '+44 20 7946 0018', 1),
    ('1002', 'Bob Okafor', 'Member', convert(varchar(10), dateadd(month, 10, getdate()), 120),
        '2015-03-01', 'bob@example.org', '+44 20 7946 0342', 0),
    ('1003', 'Carol O''Neill', 'Student', convert(varchar(10), dateadd(month, 4, getdate()), 120),
        '2022-09-15', 'carol@example.org', '', 0);

insert into dbo.Invoice (INVOICE_NUM, BT_ID, INVOICE_DATE, DESCRIPTION, BALANCE) values
    (50101, '1001', convert(varchar(10), dateadd(day, -95, getdate()), 120), 'Annual dues', 180.00),
    (50102, '1001', convert(varchar(10), dateadd(day, -60, getdate()), 120), 'Spring conference', 420.00),
    (50103, '1001', convert(varchar(10), dateadd(day, -12, getdate()), 120), 'Journal subscription', 65.50),
    (50104, '1001', convert(varchar(10), dateadd(day, -400, getdate()), 120), 'Annual dues', 0),
    (50201, '1002', convert(varchar(10), dateadd(day, -20, getdate()), 120), 'Workshop: governance', 95.00);

insert into dbo.Name_Note (NOTE_ID, ID, NOTE_TYPE, NOTE_TEXT) values
    (1, '1001', 'SPECIAL', 'Prefers contact by phone only.' + char(13) + char(10) + 'Do not send printed mail.'),
    (2, '1001', 'GENERAL', 'Asked about speaking at the autumn meeting.'),
    (3, '1002', 'GENERAL', 'Volunteered for the membership committee.');

-- A workflow server for the TaskCentre action below (server; user name; password).
insert into dbo.Gen_Tables (TABLE_NAME, CODE, SUBSTITUTE) values
    ('KIV_TASKCENTRE_SERVERS', 'MAIN', 'tc01.example.org;kivtasks;sample-only');
go

-- Rule 1, direct rows: one alert per open invoice, with the invoice number to copy and an SQL
-- action that marks it paid.
insert into dbo.tkiv_AlertDefinitions (CRITERIA, ENABLED, DESCRIPTION, ALERT_TYPE, ALERT_ID, RuleGroup)
values ('select ''Unpaid invoice '' + cast(INVOICE_NUM as varchar(10)) as KEYWORD,
  DESCRIPTION + '' of '' + INVOICE_DATE + char(13) + char(10) + ''Balance due: '' + format(BALANCE, ''0.00'') as DESCRIPTION,
  case when INVOICE_DATE < convert(varchar(10), dateadd(day, -90, getdate()), 120) then 2 else 10 end as RANK,
  136 as ICON,
  INVOICE_NUM as CLIPBOARD_TEXT, ''Copy the invoice number'' as CLIPBOARD_DESCRIPTION,
  ''update dbo.Invoice set BALANCE = 0 where INVOICE_NUM = '' + cast(INVOICE_NUM as varchar(10)) as ACTION_TEXT,
  ''Mark this invoice paid'' as ACTION_DESCRIPTION, ''SQL'' as ACTION_TYPE
from dbo.Invoice where BT_ID = {id} and BALANCE > 0 order by INVOICE_DATE',
  1, 'Open invoices', 'SQL', 'UNPAID', '');

-- Rule 2, direct row: lapsed membership, with a Launch action opening the renewal page.
insert into dbo.tkiv_AlertDefinitions (CRITERIA, ENABLED, DESCRIPTION, ALERT_TYPE, ALERT_ID, RuleGroup)
values ('select ''Membership lapsed'' as KEYWORD,
  ''Paid through '' + PAID_THRU + ''.'' + char(13) + char(10) + ''Ask the member to renew today.'' as DESCRIPTION,
  3 as RANK, 175 as ICON, ''Renewal overdue'' as TITLE_TEXT,
  ''https://www.norvale.example/renew?member='' + ID as ACTION_TEXT,
  ''Open the renewal page'' as ACTION_DESCRIPTION, ''Launch'' as ACTION_TYPE
from dbo.Name where ID = @ID and PAID_THRU < convert(varchar(10), getdate(), 120)',
  1, 'Lapsed membership', 'SQL', 'LAPSED', '');

-- Rule 3, output-table rows: special-handling notes pop up by themselves and beep.
insert into dbo.tkiv_AlertDefinitions (CRITERIA, ENABLED, DESCRIPTION, ALERT_TYPE, ALERT_ID, RuleGroup)
values ('insert into dbo.tkiv_AlertOutput (OWNER_SPID, EVENT_TYPE, KEY_VALUE, RANK, ICON, KEYWORD,
  DESCRIPTION, TOOLTIP_TEXT, TITLE_TEXT, CLIPBOARD_TEXT, CLIPBOARD_DESCRIPTION, ACTION_TEXT,
  ACTION_DESCRIPTION, ACTION_TYPE, LOG_TEXT, PLAY_SOUND, AUTO_POPUP, AUTO_CLIPBOARD, AUTO_ACTION)
select @@spid, ''ID'', ID, 1, 1, ''Special handling'', NOTE_TEXT, '''', ''Special handling note'',
  NULL, '''', '''', '''', '''', ''note '' + cast(NOTE_ID as varchar(10)), 1, 1, 0, 0
from dbo.Name_Note where ID = {ID} and NOTE_TYPE = ''SPECIAL''',
  1, 'Special handling notes', 'SQLSilent', 'SPECIAL', '');

-- Rule 4, direct row: board members, with a star.
insert into dbo.tkiv_AlertDefinitions (CRITERIA, ENABLED, DESCRIPTION, ALERT_TYPE, ALERT_ID, RuleGroup)
values ('select ''Board member'' as KEYWORD, FULL_NAME + '' sits on the board.'' as DESCRIPTION,
  4 as RANK, 417 as ICON
from dbo.Name where ID = {id} and BOARD_MEMBER = 1',
  1, 'Board members', 'SQL', 'BOARD', '');

-- Rule 5, direct row: the phone number is copied to the clipboard as soon as the record opens.
insert into dbo.tkiv_AlertDefinitions (CRITERIA, ENABLED, DESCRIPTION, ALERT_TYPE, ALERT_ID, RuleGroup)
values ('select ''Phone '' + PHONE as KEYWORD, ''Phone number of '' + FULL_NAME + '': '' + PHONE as DESCRIPTION,
  20 as RANK, 396 as ICON, PHONE as CLIPBOARD_TEXT, ''Copy the phone number'' as CLIPBOARD_DESCRIPTION,
  ''True'' as AUTO_CLIPBOARD
from dbo.Name where ID = {id} and PHONE <> ''''',
  1, 'Phone number on the clipboard', 'SQL', 'PHONE', '');

-- Rule 6, direct row: a missing e-mail address, with an SQL action that fills in a placeholder.
insert into dbo.tkiv_AlertDefinitions (CRITERIA, ENABLED, DESCRIPTION, ALERT_TYPE, ALERT_ID, RuleGroup)
values ('select ''No e-mail address'' as KEYWORD,
  ''No e-mail address is on file.'' + char(13) + char(10) + ''The action stores a placeholder address.'' as DESCRIPTION,
  15 as RANK, 357 as ICON,
  ''update dbo.Name set EMAIL = ''''unknown@example.org'''' where ID = '''''' + ID + '''''''' as ACTION_TEXT,
  ''Store a placeholder address'' as ACTION_DESCRIPTION, ''SQL'' as ACTION_TYPE
from dbo.Name where ID = {id} and EMAIL = ''''',
  1, 'Missing e-mail address', 'SQL', 'EMAIL', '');

-- Rule 7, direct row: new members get a welcome pack through the workflow server.
insert into dbo.tkiv_AlertDefinitions (CRITERIA, ENABLED, DESCRIPTION, ALERT_TYPE, ALERT_ID, RuleGroup)
values ('select ''New member'' as KEYWORD, ''Joined on '' + JOIN_DATE + ''. Send the welcome pack.'' as DESCRIPTION,
  8 as RANK, 19 as ICON, ''MAIN;42;'' + ID + '';welcome'' as ACTION_TEXT,
  ''Queue the welcome pack'' as ACTION_DESCRIPTION, ''TaskCentre'' as ACTION_TYPE
from dbo.Name where ID = {id} and JOIN_DATE > convert(varchar(10), dateadd(day, -90, getdate()), 120)',
  1, 'Welcome pack for new members', 'SQL', 'WELCOME', '');

-- Rule 8, output-table rows without a rank: general notes come last.
insert into dbo.tkiv_AlertDefinitions (CRITERIA, ENABLED, DESCRIPTION, ALERT_TYPE, ALERT_ID, RuleGroup)
values ('insert into dbo.tkiv_AlertOutput (OWNER_SPID, EVENT_TYPE, KEY_VALUE, RANK, ICON, KEYWORD,
  DESCRIPTION, TOOLTIP_TEXT, TITLE_TEXT, CLIPBOARD_TEXT, CLIPBOARD_DESCRIPTION, ACTION_TEXT,
  ACTION_DESCRIPTION, ACTION_TYPE, LOG_TEXT, PLAY_SOUND, AUTO_POPUP, AUTO_CLIPBOARD, AUTO_ACTION)
select @@spid, ''ID'', ID, 0, 270, ''Note'', NOTE_TEXT, '''', '''', NOTE_TEXT, ''Copy the note'',
  '''', '''', '''', '''', 0, 0, 0, 0
from dbo.Name_Note where ID = @psId and NOTE_TYPE = ''GENERAL''',
  1, 'General notes', 'SQLSilent', 'NOTES', '');

-- Rules that the panel never runs: switched off, and one for a web front end.
insert into dbo.tkiv_AlertDefinitions (CRITERIA, ENABLED, DESCRIPTION, ALERT_TYPE, ALERT_ID, RuleGroup)
values ('select ''Switched off'' as KEYWORD, ''never shown'' as DESCRIPTION', 0, 'A disabled rule', 'SQL', 'OFF', ''),
       ('select ''Web only'' as KEYWORD, ''Shown on the web, never in the panel.'' as DESCRIPTION', 1, 'A rule of the web portal', 'SQL', 'WEB', 'WEB');
go

-- Rules of the member portal (rule group WEB): kiv-serve runs them for the web, the panel never
-- does. A member sees an unpaid invoice (the number to copy; the SQL action that would mark it
-- paid stays on the server), a lapsed membership with the renewal page, the welcome pack (its
-- workflow action stays on the server too) and help for the page the member is on (@url),
-- naming the user ({user}: the ticket's user, or the client's name).
insert into dbo.tkiv_AlertDefinitions (CRITERIA, ENABLED, DESCRIPTION, ALERT_TYPE, ALERT_ID, RuleGroup)
values ('select ''Unpaid invoice '' + cast(INVOICE_NUM as varchar(10)) as KEYWORD,
  ''Invoice '' + cast(INVOICE_NUM as varchar(10)) + '', '' + DESCRIPTION + '' of '' + INVOICE_DATE + char(13) + char(10) + ''Balance due: '' + format(BALANCE, ''0.00'') as DESCRIPTION,
  2 as RANK, 136 as ICON, ''Unpaid invoice'' as TITLE_TEXT,
  INVOICE_NUM as CLIPBOARD_TEXT, ''Copy the invoice number'' as CLIPBOARD_DESCRIPTION,
  ''update dbo.Invoice set BALANCE = 0 where INVOICE_NUM = '' + cast(INVOICE_NUM as varchar(10)) as ACTION_TEXT,
  ''Mark this invoice paid'' as ACTION_DESCRIPTION, ''SQL'' as ACTION_TYPE
from dbo.Invoice where BT_ID = {id} and BALANCE > 0 order by INVOICE_DATE',
  1, 'Portal: unpaid invoices', 'SQL', 'WEB_UNPAID', 'WEB');

insert into dbo.tkiv_AlertDefinitions (CRITERIA, ENABLED, DESCRIPTION, ALERT_TYPE, ALERT_ID, RuleGroup)
values ('select ''Membership lapsed'' as KEYWORD,
  ''Your membership has lapsed: it was paid through '' + PAID_THRU + ''.'' + char(13) + char(10) + ''Renew now to keep your benefits.'' as DESCRIPTION,
  1 as RANK, 175 as ICON, ''Renew now'' as TITLE_TEXT, 1 as AUTO_POPUP,
  ''https://www.norvale.example/renew?member='' + ID as ACTION_TEXT,
  ''Renew now'' as ACTION_DESCRIPTION, ''Launch'' as ACTION_TYPE
from dbo.Name where ID = @id and PAID_THRU < convert(varchar(10), getdate(), 120)',
  1, 'Portal: lapsed membership', 'SQL', 'WEB_LAPSED', 'WEB');

insert into dbo.tkiv_AlertDefinitions (CRITERIA, ENABLED, DESCRIPTION, ALERT_TYPE, ALERT_ID, RuleGroup)
values ('select ''Welcome'' as KEYWORD, ''Welcome to the association, '' + FULL_NAME + ''! Your welcome pack is on its way.'' as DESCRIPTION,
  5 as RANK, 19 as ICON, ''MAIN;42;'' + ID + '';welcome'' as ACTION_TEXT,
  ''Queue the welcome pack'' as ACTION_DESCRIPTION, ''TaskCentre'' as ACTION_TYPE
from dbo.Name where ID = {id} and JOIN_DATE > convert(varchar(10), dateadd(day, -90, getdate()), 120)',
  1, 'Portal: welcome for new members', 'SQL', 'WEB_WELCOME', 'WEB');

insert into dbo.tkiv_AlertDefinitions (CRITERIA, ENABLED, DESCRIPTION, ALERT_TYPE, ALERT_ID, RuleGroup)
values ('select ''Help'' as KEYWORD,
  ''For help with '' + p.PAGE + '', write to help@norvale.example, '' + p.USER_NAME + ''.'' as DESCRIPTION,
  0 as RANK, 4 as ICON
from (select @url as PAGE, {user} as USER_NAME) p where p.PAGE <> ''''',
  1, 'Portal: help for the page', 'SQL', 'WEB_HELP', 'WEB');
go

-- The overview text under the alerts.
create or alter procedure dbo.pkiv_calculate_fixed_text @id varchar(20), @user varchar(40) as
select coalesce(
    (select FULL_NAME + ' (' + MEMBER_TYPE + ')' + char(13) + char(10) +
            'Paid through ' + PAID_THRU + char(13) + char(10) +
            'Open balance ' + format((select coalesce(sum(BALANCE), 0) from dbo.Invoice where BT_ID = @id), '0.00')
     from dbo.Name where ID = @id),
    'No member ' + @id) as FIXED_TEXT
go

-- The host installation, already reviewed by the administrator: no change reminder at start.
-- The host writes its own parameters; KIV's procedure writes only those of KIV.
delete from dbo.System_Params where ParameterName in ('System_Control.Version', 'System_Control.Checksum');
insert into dbo.System_Params (ParameterName, ShortValue)
    values ('System_Control.Version', '10.6.15'), ('System_Control.Checksum', '5A17C0DE');
exec dbo.pkiv_WriteSystemParams 'PEVO.KIV.Imis_Version', '10.6.15'
exec dbo.pkiv_WriteSystemParams 'PEVO.KIV.Imis_Checksum', '5A17C0DE'
go

-- A user who may maintain the rules in the editor.
insert into dbo.Users (UserId, AccessKeywords) values ('MANAGER', 'KIVEdit');
go
