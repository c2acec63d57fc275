#pragma once
// Splits UTF-8 SQL text into tokens so that the embedded engine can find and rewrite the
// T-SQL forms SQLite does not know without touching string literals, quoted names or comments.
// Blanks and comments are not tokens; they stay in the gaps between tokens.
#include <string>
#include <string_view>
#include <vector>

#include "../PlatformExport.h"

namespace plat::db {

// The words the embedded engine interprets, told apart once by the tokenizer.
enum class TsqlKeyword : unsigned char {
    None,
    All,
    Alter,
    As,
    Begin,
    Case,
    Commit,
    Conflict,
    Create,
    Declare,
    Deferred,
    Delete,
    Do,
    Drop,
    Else,
    End,
    Except,
    Exclusive,
    Exec,
    Execute,
    Exists,
    Explain,
    From,
    Go,
    If,
    Immediate,
    Index,
    Insert,
    Intersect,
    Null,
    Off,
    On,
    Or,
    Out,
    Output,
    Plan,
    Pragma,
    Print,
    Proc,
    Procedure,
    Replace,
    Return,
    Rollback,
    Select,
    Set,
    Table,
    Temp,
    Temporary,
    Tran,
    Transaction,
    Trigger,
    Union,
    Update,
    Values,
    View,
    With,
};

struct TsqlToken {
    enum class Kind {
        Word,        // identifier or keyword
        QuotedName,  // "name", [name] or `name`
        String,      // 'text', N'text' (prefixed), X'00' (prefixed)
        Number,
        Parameter,    // @name
        SystemValue,  // @@name
        Punct,        // any other single character
    };
    Kind kind = Kind::Punct;
    TsqlKeyword keyword = TsqlKeyword::None;  // for a Word
    size_t begin = 0;
    size_t end = 0;
};

class PLATFORM_EXPORT TsqlTokenizer {
  public:
    static std::vector<TsqlToken> tokenize(std::string_view sql);

    // Whether `token` is the word `keyword` (ASCII, without regard to case).
    static bool isWord(std::string_view sql, const TsqlToken& token, std::string_view keyword);
    // The keyword `word` stands for (ASCII, without regard to case), or None.
    static TsqlKeyword keyword(std::string_view word);
    static bool isPunct(std::string_view sql, const TsqlToken& token, char c);
    // The name a Word or QuotedName token stands for (quotes removed).
    static std::string name(std::string_view sql, const TsqlToken& token);
    // The text a String token stands for (quotes and prefix removed, doubled quotes undone).
    static std::string stringValue(std::string_view sql, const TsqlToken& token);
    // Whether a String token carries the N prefix of a Unicode literal.
    static bool hasUnicodePrefix(std::string_view sql, const TsqlToken& token);
    static std::string quote(std::string_view text);  // as a SQL string literal
};

}  // namespace plat::db
