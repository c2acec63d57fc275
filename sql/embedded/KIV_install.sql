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
go

-- Stores one host system parameter, creating its row when missing.
create procedure dbo.pkiv_WriteSystemParams @ParameterName varchar(255), @ShortValue varchar(255) as
update System_Params set ShortValue = @ShortValue where ParameterName = @ParameterName;
insert into System_Params (ParameterName, ShortValue)
    select @ParameterName, @ShortValue
    where not exists (select 1 from System_Params where ParameterName = @ParameterName);
go
