-- Example of the procedure that computes the text in the panel's fixed text area, for the
-- embedded engine (the same as sql/KIV_fixed_text.sql for SQL Server).
-- Arguments, by position: the current record's ID and the user's authorisation ID. The first
-- column of the first row returned, trimmed, is the text; no row gives an empty text.
-- Replace the body with what your site wants to show. The script can run again at any time.
create or alter procedure dbo.pkiv_calculate_fixed_text @ID varchar(20), @AuthID varchar(60) as
select 'ID ' + @ID + ': ' + cast(count(*) as varchar(10)) + ' active alert rules' as FIXED_TEXT
from dbo.tkiv_AlertDefinitions
where ENABLED = 1 and RuleGroup = '';
go
