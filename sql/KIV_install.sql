-- KIV database objects for SQL Server.
-- Run in the iMIS database as a user allowed to create objects owned by dbo, e.g.
--   sqlcmd -S SERVER -d IMIS -E -i KIV_install.sql
-- The script can run again at any time: existing tables and their rows are kept, the
-- procedure is replaced by the current version.
-- The stored procedure dbo.pkiv_calculate_fixed_text is site-specific; KIV_fixed_text.sql
-- holds an example.

set nocount on
go

-- One row per alert rule. The column order is part of the contract: the rule editor reads
-- a rule with "select *" and takes its values by position.
if object_id(N'dbo.tkiv_AlertDefinitions', N'U') is null
begin
    create table dbo.tkiv_AlertDefinitions (
        SEQN int identity(1, 1) not null
            constraint PK_tkiv_AlertDefinitions primary key,
        CRITERIA nvarchar(3072) not null
            constraint DF_tkiv_AlertDefinitions_CRITERIA default (N''),
        ENABLED bit not null
            constraint DF_tkiv_AlertDefinitions_ENABLED default (0),
        DESCRIPTION nvarchar(255) not null
            constraint DF_tkiv_AlertDefinitions_DESCRIPTION default (N''),
        ALERT_TYPE nvarchar(9) not null
            constraint DF_tkiv_AlertDefinitions_ALERT_TYPE default (N'SQL'),
        ALERT_ID nvarchar(20) not null
            constraint DF_tkiv_AlertDefinitions_ALERT_ID default (N''),
        -- Empty: a rule of the desktop panel; NULL or any other text: never run by the panel.
        RuleGroup nvarchar(20) null
            constraint DF_tkiv_AlertDefinitions_RuleGroup default (N'')
    )
end
go

-- The scratch table through which rules hand alerts to the panel. A row belongs to the
-- connection whose @@spid is in OWNER_SPID. Text columns default to the empty string, which
-- the panel expects where there is nothing to say; only CLIPBOARD_TEXT may be NULL.
if object_id(N'dbo.tkiv_AlertOutput', N'U') is null
begin
    create table dbo.tkiv_AlertOutput (
        OWNER_SPID int not null,
        EVENT_TYPE nvarchar(50) null default (N''),
        KEY_VALUE nvarchar(50) null default (N''),
        RANK smallint null default (0),
        ICON smallint null default (0),
        KEYWORD nvarchar(100) null default (N''),
        DESCRIPTION nvarchar(4000) null default (N''),
        TOOLTIP_TEXT nvarchar(1000) null default (N''),
        TITLE_TEXT nvarchar(255) null default (N''),
        CLIPBOARD_TEXT nvarchar(4000) null,
        CLIPBOARD_DESCRIPTION nvarchar(255) null default (N''),
        ACTION_TEXT nvarchar(4000) null default (N''),
        ACTION_DESCRIPTION nvarchar(255) null default (N''),
        ACTION_TYPE nvarchar(50) null default (N''),
        LOG_TEXT nvarchar(1000) null default (N''),
        PLAY_SOUND smallint null default (0),
        AUTO_POPUP smallint null default (0),
        AUTO_CLIPBOARD smallint null default (0),
        AUTO_ACTION smallint null default (0)
    )
end
go

-- The panel deletes and reads its own rows by OWNER_SPID on every record change: the table is
-- clustered on it, so that both touch only the session's own rows. An earlier install left a
-- nonclustered index of the same name, which is replaced.
if exists (select 1 from sys.indexes
           where object_id = object_id(N'dbo.tkiv_AlertOutput')
             and name = N'IX_tkiv_AlertOutput_OWNER_SPID' and type <> 1)
    drop index IX_tkiv_AlertOutput_OWNER_SPID on dbo.tkiv_AlertOutput
go

if not exists (select 1 from sys.indexes
               where object_id = object_id(N'dbo.tkiv_AlertOutput') and type = 1)
    create clustered index IX_tkiv_AlertOutput_OWNER_SPID on dbo.tkiv_AlertOutput (OWNER_SPID)
go

-- The API clients of kiv-serve, the HTTP service of the web rule groups: a name, the SHA-256
-- hash of the client's token in hexadecimal (the token itself is never stored), the rule groups
-- it may ask for, separated by commas, whether it is enabled, and whether it is a staff tool
-- (which may also ask for the desktop rules and perform SQL actions). kiv-serve --add-client
-- makes a row and prints its token once.
if object_id(N'dbo.tkiv_ApiClients', N'U') is null
begin
    create table dbo.tkiv_ApiClients (
        CLIENT_NAME nvarchar(50) not null
            constraint PK_tkiv_ApiClients primary key,
        TOKEN_HASH char(64) not null
            constraint UQ_tkiv_ApiClients_TOKEN_HASH unique,
        RULE_GROUPS nvarchar(400) not null
            constraint DF_tkiv_ApiClients_RULE_GROUPS default (N''),
        ENABLED bit not null
            constraint DF_tkiv_ApiClients_ENABLED default (1),
        STAFF bit not null
            constraint DF_tkiv_ApiClients_STAFF default (0)
    )
end
go

-- Stores one of the system's own host parameters (names beginning with "PEVO.KIV."), creating
-- its row when missing. Every user may execute it, and through the procedure it writes a table
-- those users cannot write themselves, so it refuses any other name. The update and the insert
-- run as one transaction that holds a key-range lock from the first read, so that two users
-- starting at once on a new database cannot both insert the row.
-- The session settings below are stored with the procedure, whichever tool runs the script.
set ansi_nulls on
go
set quoted_identifier on
go

if object_id(N'dbo.pkiv_WriteSystemParams', N'P') is null
    exec (N'create procedure dbo.pkiv_WriteSystemParams as return 0')
go

alter procedure dbo.pkiv_WriteSystemParams
    @ParameterName nvarchar(255),
    @ShortValue nvarchar(255)
as
begin
    set nocount on
    set xact_abort on
    if @ParameterName is null or left(@ParameterName, 9) <> N'PEVO.KIV.'
    begin
        raiserror (N'pkiv_WriteSystemParams writes only parameters whose names begin with PEVO.KIV.', 16, 1)
        return 1
    end
    begin transaction
    update dbo.System_Params with (updlock, serializable)
        set ShortValue = @ShortValue
        where ParameterName = @ParameterName
    if @@rowcount = 0
        insert into dbo.System_Params (ParameterName, ShortValue)
        values (@ParameterName, @ShortValue)
    commit transaction
    return 0
end
go

-- Every host user runs the panel with the session's own SQL login: it reads the rules, may
-- disable one, keeps its own rows of the output table and records parameters. Changing rules
-- is for the rule editors only, because every rule is SQL that runs on the connection of each
-- user who opens a record: add the logins of the users holding the KIVEdit keyword to the role
-- KIV_Editors (members of db_owner need nothing more).
if database_principal_id(N'KIV_Editors') is null
    create role KIV_Editors
go

-- kiv-serve's login reads the API clients besides what every user may: add it to the role
-- KIV_Service. Clients are made and disabled by a member of db_owner (kiv-serve --add-client
-- run with such a login).
if database_principal_id(N'KIV_Service') is null
    create role KIV_Service
go

-- One permission per statement.
grant select on dbo.tkiv_AlertDefinitions to public
grant update (ENABLED) on dbo.tkiv_AlertDefinitions to public
grant select on dbo.tkiv_AlertDefinitions to KIV_Editors
grant insert on dbo.tkiv_AlertDefinitions to KIV_Editors
grant update on dbo.tkiv_AlertDefinitions to KIV_Editors
grant delete on dbo.tkiv_AlertDefinitions to KIV_Editors
grant select on dbo.tkiv_AlertOutput to public
grant insert on dbo.tkiv_AlertOutput to public
grant update on dbo.tkiv_AlertOutput to public
grant delete on dbo.tkiv_AlertOutput to public
grant execute on dbo.pkiv_WriteSystemParams to public
grant select on dbo.tkiv_ApiClients to KIV_Service
go
