#pragma once
// The T-SQL that rules are written in, as a table of cases with the results SQL Server's
// documentation gives for them, run on the embedded engine through kiv-sql and through a rule in
// the panel. Each case is a scalar expression, evaluated as `select <expr>`, after an optional
// batch prefix (declarations and assignments); its expected value is the text SQL Server shows.
// kSetup makes the table the cases read.

namespace tsqlcases {

constexpr const char* kSetup =
    "create table dbo.Numbers (N int not null primary key, T varchar(20) not null, "
    "D varchar(10) not null);\n"
    "insert into dbo.Numbers (N, T, D) values (1, 'one', '2024-03-05'), (2, 'two', '2024-03-06'), "
    "(3, 'three', '2024-03-07'), (4, 'four', '2024-03-08'), (5, 'five', '2024-03-09');\n";

struct Case {
    const char* prefix;  // statements before the select, or ""
    const char* expr;
    const char* expected;  // as SQL Server shows the value; "NULL" for NULL
};

constexpr Case kValues[] = {
    // The three texts that used to give another answer without a word.
    {"", "(select 'Due: ' + T from dbo.Numbers where N = 1)", "Due: one"},
    {"", "N'a' + N'b'", "ab"},
    {"", "format(120.5, 'N2')", "120.50"},
    // TOP, table hints, #temporary tables.
    {"", "(select top 1 N from dbo.Numbers order by N desc)", "5"},
    {"", "(select count(*) from (select top (2) N from dbo.Numbers order by N) x)", "2"},
    {"", "(select count(*) from (select top (50) percent N from dbo.Numbers order by N) x)", "3"},
    {"", "(select count(*) from dbo.Numbers with (nolock) where N > 1)", "4"},
    {"", "(select count(*) from dbo.Numbers n with (nolock, readpast) where n.N > 3)", "2"},
    {"create table #picked (N int); insert into #picked (N) select N from dbo.Numbers where N < 3;",
     "(select sum(N) from #picked)", "3"},
    {"select N, T into #copy from dbo.Numbers where N > 3;", "(select count(*) from #copy)", "2"},
    // Variables: several in one declare, SET, SELECT @v =, int truncation, varchar(n) cut.
    {"declare @i int = 7.9, @s varchar(3) = 'abcdef', @n int; set @n = 10; set @n += 5;",
     "cast(@i as varchar(5)) + '|' + @s + '|' + cast(@n as varchar(5))", "7|abc|15"},
    {"declare @m int; select @m = max(N) from dbo.Numbers where N < 4;", "@m * 2", "6"},
    {"declare @t varchar(20) = 'x'; select @t = T from dbo.Numbers where N = 99;", "@t", "x"},
    {"declare @d datetime = '2024-03-05 14:07:09';", "cast(@d as varchar(30))",
     "Mar  5 2024  2:07PM"},
    {"declare @d datetime = '2024-03-05 14:07:09';", "convert(varchar(10), @d + 1, 120)",
     "2024-03-06"},
    {"declare @x decimal(6, 2) = 2.5;", "cast(@x as varchar(10))", "2.50"},
    // + with T-SQL's types, integer division.
    {"", "'5' + 3", "8"},
    {"", "'5' + '3'", "53"},
    {"", "isnull('abc' + NULL, 'null')", "null"},
    {"", "7 / 2", "3"},
    {"", "-7 / 2", "-3"},
    {"", "7 % 3", "1"},
    // Functions.
    {"", "isnull(NULL, 'x')", "x"},
    {"", "coalesce(NULL, NULL, 'c')", "c"},
    {"", "isnull(nullif(1, 1), 0)", "0"},
    {"", "iif(2 > 1, 'yes', 'no')", "yes"},
    {"", "concat('a', NULL, 1)", "a1"},
    {"", "len('abc  ')", "3"},
    {"", "datalength('abc  ')", "5"},
    {"", "charindex('b', 'abcb', 3)", "4"},
    {"", "patindex('%ter%', 'interesting data')", "3"},
    {"", "patindex('%[0-9]%', 'ab12')", "3"},
    {"", "left('abcdef', 2) + right('abcdef', 2)", "abef"},
    {"", "substring('abcdef', 2, 3)", "bcd"},
    {"", "'[' + ltrim('  a ') + '|' + rtrim(' a  ') + '|' + trim('  a  ') + ']'", "[a | a|a]"},
    {"", "upper('abc') + lower('DEF')", "ABCdef"},
    {"", "replace('abcabc', 'B', 'x')", "axcaxc"},
    {"", "replicate('ab', 3) + reverse('xyz')", "abababzyx"},
    {"", "stuff('abcdef', 2, 3, 'ijklmn')", "aijklmnef"},
    {"", "str(123.45, 6, 1)", " 123.5"},
    {"", "str(123.45, 2, 2)", "**"},
    {"", "'[' + space(3) + ']'", "[   ]"},
    {"", "(select string_agg(T, ',') from dbo.Numbers where N <= 2)", "one,two"},
    // LIKE with character sets, without regard to case.
    {"", "(select count(*) from dbo.Numbers where T like '[F-O]%')", "3"},
    {"", "(select count(*) from dbo.Numbers where T like '[^t]%' and T not like '%[e]')", "1"},
    // CAST and CONVERT with the styles rules use.
    {"", "cast('123' as int) + 1", "124"},
    {"", "cast(2.7 as int)", "2"},
    {"", "cast(-2.7 as int)", "-2"},
    {"", "cast('abcdef' as varchar(3))", "abc"},
    {"", "cast(12345 as varchar(3))", "*"},
    {"", "convert(varchar(10), cast('2024-03-05' as date), 101)", "03/05/2024"},
    {"", "convert(varchar(10), cast('2024-03-05' as date), 103)", "05/03/2024"},
    {"", "convert(varchar(10), cast('2024-03-05' as date), 104)", "05.03.2024"},
    {"", "convert(varchar(10), cast('2024-03-05' as date), 110)", "03-05-2024"},
    {"", "convert(varchar(8), cast('2024-03-05' as date), 112)", "20240305"},
    {"", "convert(varchar(8), cast('2024-03-05' as date), 1)", "03/05/24"},
    {"", "convert(varchar(8), cast('2024-03-05' as date), 3)", "05/03/24"},
    {"", "convert(varchar(19), cast('2024-03-05 14:07:09' as datetime), 120)",
     "2024-03-05 14:07:09"},
    {"", "convert(varchar(23), cast('2024-03-05 14:07:09' as datetime), 121)",
     "2024-03-05 14:07:09.000"},
    {"", "convert(varchar(30), cast('2024-03-05 14:07:09' as datetime), 0)",
     "Mar  5 2024  2:07PM"},
    {"", "cast(cast('2024-03-05 14:07:09' as datetime) as varchar(30))", "Mar  5 2024  2:07PM"},
    {"", "convert(varchar(10), convert(datetime, '05/03/2024', 103), 120)", "2024-03-05"},
    {"", "isnull(try_cast('abc' as int), -1)", "-1"},
    {"", "try_convert(int, '12') + 1", "13"},
    {"", "case when try_convert(date, '2024-02-30') is null then 'none' else 'date' end", "none"},
    // FORMAT.
    {"", "format(1234.5678, 'N2')", "1,234.57"},
    {"", "format(5, 'D3')", "005"},
    {"", "format(1.0002, 'C', 'en-US')", "$1.00"},
    {"", "format(cast('2024-03-05' as date), 'dd/MM/yyyy')", "05/03/2024"},
    {"", "format(cast('2024-03-05' as date), 'MMMM d, yyyy')", "March 5, 2024"},
    {"", "format(cast('2024-03-05' as date), 'd', 'en-US')", "3/5/2024"},
    // Dates: datediff counts the boundaries crossed.
    {"", "datediff(day, '2024-12-31 23:59', '2025-01-01 00:01')", "1"},
    {"", "datediff(year, '2024-12-31', '2025-01-01')", "1"},
    {"", "datediff(month, '2024-01-31', '2024-02-01')", "1"},
    {"", "datediff(week, '2024-03-02', '2024-03-03')", "1"},
    {"", "datediff(hour, '2024-01-01 10:59', '2024-01-01 11:00')", "1"},
    {"", "convert(varchar(10), dateadd(month, 1, '2024-01-31'), 120)", "2024-02-29"},
    {"", "convert(varchar(10), dateadd(day, -1, '2024-03-01'), 120)", "2024-02-29"},
    {"", "datepart(weekday, '2024-03-03')", "1"},
    {"", "datepart(quarter, '2024-05-01')", "2"},
    {"", "datepart(dayofyear, '2024-03-01')", "61"},
    {"", "datename(month, '2024-03-05') + ' ' + datename(weekday, '2024-03-05')",
     "March Tuesday"},
    {"", "year('2024-03-05') * 10000 + month('2024-03-05') * 100 + day('2024-03-05')",
     "20240305"},
    {"", "cast(eomonth('2024-02-10') as varchar(10))", "2024-02-29"},
    {"", "isdate('2024-02-30') + isdate('2024-02-29')", "1"},
    {"", "isnumeric('12.5') + isnumeric('abc')", "1"},
    {"", "len(convert(varchar(30), getdate(), 120)) + len(convert(varchar(30), sysdatetime(), 120))",
     "38"},
    {"", "datediff(day, current_timestamp, dateadd(day, 2, getdate()))", "2"},
    // Numbers.
    {"", "round(15, -1)", "20"},
    {"", "str(round(123.4545, 2), 6, 2)", "123.45"},
    {"", "floor(-2.5) + ceiling(2.1) + abs(-5)", "5"},
    {"", "power(2, 10)", "1024"},
    {"", "(select avg(N) from dbo.Numbers where N in (1, 2))", "1"},
};

// Texts SQL Server fails, or the engine does not carry out: the failure's number (SQL Server's,
// or 40000 for the engine's refusal) and text.
struct Failure {
    const char* sql;
    long number;
    const char* message;
};

constexpr Failure kFailures[] = {
    {"select 'Due: ' + 5", 245,
     "Conversion failed when converting the varchar value 'Due: ' to data type int."},
    {"select 1 / 0", 8134, "Divide by zero error encountered."},
    {"select cast('2.5' as int)", 245,
     "Conversion failed when converting the varchar value '2.5' to data type int."},
    {"select N from dbo.Numbers cross apply (select 1 as X) a", 40000,
     "The embedded engine does not support CROSS APPLY."},
    {"select N from dbo.Numbers outer apply (select 1 as X) a", 40000,
     "The embedded engine does not support OUTER APPLY."},
    {"while 1 = 0 select 1", 40000, "The embedded engine does not support WHILE."},
    {"select N from dbo.Numbers for xml path", 40000,
     "The embedded engine does not support FOR XML."},
    {"select top 1 with ties N from dbo.Numbers order by N", 40000,
     "The embedded engine does not support TOP ... WITH TIES."},
    {"select N from dbo.Numbers where T like '[a-c]%' escape '!'", 40000,
     "The embedded engine does not support character sets ([...]) in LIKE patterns with "
     "ESCAPE."},
    {"declare @t table (N int)", 40000, "The embedded engine does not support table variables."},
    {"merge dbo.Numbers as t using dbo.Numbers as s on t.N = s.N when matched then delete;", 40000,
     "The embedded engine does not support MERGE."},
};

}  // namespace tsqlcases
