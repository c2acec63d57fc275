#pragma once
// A SQL script as SQL Server's command-line tools read it: batches separated by lines that hold
// only "go" (any letter case), or "go N" to run the batch before it N times. A "go" inside a
// string literal, quoted name or comment does not count. The install scripts are written this
// way; the command-line client and the embedded engine both split scripts here.
#include <QString>
#include <QStringList>
#include <string_view>
#include <vector>

#include "../PlatformExport.h"
#include "TsqlTokenizer.h"

namespace plat::db {

class PLATFORM_EXPORT SqlScript {
  public:
    // One batch of a script.
    struct Batch {
        QString text;
        int repeat = 1;     // N of its closing "go N"
        int firstLine = 1;  // the script's line (from 1) on which the text's first line lies
    };

    // Where one batch lies in UTF-8 text and its tokens: tokens [firstToken, endToken) and bytes
    // [begin, end), the separator line left out.
    struct Range {
        size_t firstToken = 0;
        size_t endToken = 0;
        size_t begin = 0;
        size_t end = 0;
        int repeat = 1;
    };

    // The script's batches in order, leaving out those that hold only white space or comments.
    static std::vector<Batch> split(const QString& script);
    // The batch texts in the order they run: a batch closed by "go N" appears N times.
    static QStringList batches(const QString& script);
    // The batches of `sql`, tokenised by TsqlTokenizer into `tokens`, every one kept (also empty
    // ones) so that a caller holding the tokens can run them.
    static std::vector<Range> ranges(std::string_view sql, const std::vector<TsqlToken>& tokens);
};

}  // namespace plat::db
