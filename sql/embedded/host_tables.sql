-- The host's own tables that KIV reads, for a standalone embedded database (on a real iMIS
-- database they already exist). Only the columns KIV uses are created. Run this first:
--   kiv-sql -S kiv.db -i sql/embedded/host_tables.sql
-- The script can run again at any time; existing rows are kept.

-- Host installation settings. KIV reads them all and writes its own through
-- dbo.pkiv_WriteSystemParams.
create table if not exists System_Params (
    ParameterName varchar(50) collate nocase not null primary key,
    ShortValue varchar(255) collate nocase
);

-- General lookup values; KIV reads the rows of table KIV_TASKCENTRE_SERVERS (CODE: server
-- alias, SUBSTITUTE: "server;user name;password").
create table if not exists Gen_Tables (
    TABLE_NAME varchar(15) collate nocase not null,
    CODE varchar(60) collate nocase not null,
    SUBSTITUTE varchar(255) collate nocase not null default '',
    primary key (TABLE_NAME, CODE)
);

-- The host's users; the rule editor admits a user whose AccessKeywords contain KIVEdit.
create table if not exists Users (
    UserId varchar(60) collate nocase not null primary key,
    AccessKeywords varchar(255) collate nocase not null default ''
);
