-- KIV database objects for the embedded engine: the same objects, columns and column order
-- as sql/KIV_install.sql for SQL Server. Text compares without regard to case, as under SQL
-- Server's default collation. Run after host_tables.sql:
--   kiv-sql -S kiv.db -i sql/embedded/KIV_install.sql
-- The script can run again at any time: existing tables and their rows are kept, the
-- procedure is replaced by the current version.

-- One row per alert rule. The column order is part of the contract: the rule editor reads
-- a rule with "select *" and takes its values by position.
create table if not exists tkiv_AlertDefinitions (
    SEQN integer primary key autoincrement not null,
    CRITERIA varchar(3072) collate nocase not null default '',
    ENABLED bit not null default 0,
    DESCRIPTION varchar(255) collate nocase not null default '',
    ALERT_TYPE varchar(9) collate nocase not null default 'SQL',
    ALERT_ID varchar(20) collate nocase not null default '',
    -- Empty: a rule of the desktop panel; NULL or any other text: never run by the panel.
    RuleGroup varchar(20) collate nocase null default ''
);

-- The scratch table through which rules hand alerts to the panel. A row belongs to the
-- connection whose @@spid is in OWNER_SPID. Text columns default to the empty string, which
-- the panel expects where there is nothing to say; only CLIPBOARD_TEXT may be NULL.
create table if not exists tkiv_AlertOutput (
    OWNER_SPID int not null,
    EVENT_TYPE varchar(50) collate nocase null default '',
    KEY_VALUE varchar(50) collate nocase null default '',
    RANK smallint null default 0,
    ICON smallint null default 0,
    KEYWORD varchar(100) collate nocase null default '',
    DESCRIPTION varchar(4000) collate nocase null default '',
    TOOLTIP_TEXT varchar(1000) collate nocase null default '',
    TITLE_TEXT varchar(255) collate nocase null default '',
    CLIPBOARD_TEXT varchar(4000) collate nocase null,
    CLIPBOARD_DESCRIPTION varchar(255) collate nocase null default '',
    ACTION_TEXT varchar(4000) collate nocase null default '',
    ACTION_DESCRIPTION varchar(255) collate nocase null default '',
    ACTION_TYPE varchar(50) collate nocase null default '',
    LOG_TEXT varchar(1000) collate nocase null default '',
    PLAY_SOUND smallint null default 0,
    AUTO_POPUP smallint null default 0,
    AUTO_CLIPBOARD smallint null default 0,
    AUTO_ACTION smallint null default 0
);

-- The panel deletes and reads its own rows by OWNER_SPID.
create index if not exists IX_tkiv_AlertOutput_OWNER_SPID on tkiv_AlertOutput (OWNER_SPID);
-- The API clients of kiv-serve, the HTTP service of the web rule groups: a name, the SHA-256
-- hash of the client's token in hexadecimal (the token itself is never stored), the rule groups
-- it may ask for, separated by commas, whether it is enabled, and whether it is a staff tool
-- (which may also ask for the desktop rules and perform SQL actions).
create table if not exists tkiv_ApiClients (
    CLIENT_NAME varchar(50) collate nocase primary key not null,
    TOKEN_HASH char(64) not null unique,
    RULE_GROUPS varchar(400) collate nocase not null default '',
    ENABLED bit not null default 1,
    STAFF bit not null default 0
);
go

-- pkiv_WriteSystemParams refuses a parameter that is not the system's own by inserting a row
-- here: the trigger raises the refusal instead of storing anything.
create view if not exists vkiv_ParameterRefusal as select '' as ParameterName where 0;
create trigger if not exists trkiv_ParameterRefusal instead of insert on vkiv_ParameterRefusal
begin
    select raise(abort, 'pkiv_WriteSystemParams writes only parameters whose names begin with PEVO.KIV.');
end;
go

-- Stores one of the system's own host parameters (names beginning with "PEVO.KIV."), creating
-- its row when missing; any other name is refused. The insert tests for the row in the same
-- statement, which the file's write lock makes atomic.
create procedure dbo.pkiv_WriteSystemParams @ParameterName varchar(255), @ShortValue varchar(255) as
insert into vkiv_ParameterRefusal (ParameterName)
    select @ParameterName where @ParameterName is null or @ParameterName not like 'PEVO.KIV.%';
update System_Params set ShortValue = @ShortValue where ParameterName = @ParameterName;
insert into System_Params (ParameterName, ShortValue)
    select @ParameterName, @ShortValue
    where not exists (select 1 from System_Params where ParameterName = @ParameterName);
go
