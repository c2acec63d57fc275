-- Example of the procedure that computes the text in the panel's fixed text area.
-- Arguments, by position: the current record's ID and the user's authorisation ID. The first
-- column of the first row returned, trimmed, is the text; no row gives an empty text.
-- Replace the body with what your site wants to show. The script can run again at any time.

set nocount on
go

-- The session settings below are stored with the procedure, whichever tool runs the script.
set ansi_nulls on
go
set quoted_identifier on
go

if object_id(N'dbo.pkiv_calculate_fixed_text', N'P') is null
    exec (N'create procedure dbo.pkiv_calculate_fixed_text as return 0')
go

alter procedure dbo.pkiv_calculate_fixed_text
    @ID nvarchar(20),
    @AuthID nvarchar(60)
as
begin
    set nocount on
    select N'ID ' + @ID + N': ' + cast(count(*) as nvarchar(10)) + N' active alert rules'
        as FIXED_TEXT
    from dbo.tkiv_AlertDefinitions
    where ENABLED = 1 and RuleGroup = N''
end
go

grant execute on dbo.pkiv_calculate_fixed_text to public
go
