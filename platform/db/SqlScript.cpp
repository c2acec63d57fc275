/*
 * Cuts a script into batches by working on its tokens, so a "go" within a string or comment is
 * never mistaken for a separator. The ranges are found first, as token and byte positions in the
 * UTF-8 text; split then turns them into texts with line numbers and drops those without tokens,
 * and batches repeats each text as often as its separator asks. Byte offsets belong to the UTF-8
 * copy, not to the QString.
 */
#include "SqlScript.h"

#include <algorithm>
#include <charconv>

namespace plat::db {
namespace {

bool lineBreakBetween(std::string_view s, size_t from, size_t to) {
    const size_t at = s.find('\n', from);
    return at != std::string_view::npos && at < to;
}

// Whether token k starts a separator line ("go" or "go N" alone on its line); sets `last` to the
// line's last token and `repeat` to N.
bool separatorAt(std::string_view s, const std::vector<TsqlToken>& toks, size_t k, size_t& last,
                 int& repeat) {
    if (toks[k].keyword != TsqlKeyword::Go) return false;
    // Another token earlier on the line makes this "go" an ordinary word of the batch.
    if (k > 0 && !lineBreakBetween(s, toks[k - 1].end, toks[k].begin)) return false;
    last = k;
    repeat = 1;
    if (k + 1 < toks.size() && toks[k + 1].kind == TsqlToken::Kind::Number &&
        !lineBreakBetween(s, toks[k].end, toks[k + 1].begin)) {
        const TsqlToken& n = toks[k + 1];
        int value = 0;
        const auto [end, error] = std::from_chars(s.data() + n.begin, s.data() + n.end, value);
        // The number must be a whole int of at least 1. After "go 0", "go 1.5" or a number too
        // large for int, the line is no separator and stays in the batch.
        if (error != std::errc() || end != s.data() + n.end || value < 1) return false;
        last = k + 1;
        repeat = value;
    }
    return last + 1 == toks.size() || lineBreakBetween(s, toks[last].end, toks[last + 1].begin);
}

}  // namespace

std::vector<SqlScript::Range> SqlScript::ranges(std::string_view sql,
                                                const std::vector<TsqlToken>& tokens) {
    std::vector<Range> out;
    Range current;
    for (size_t k = 0; k < tokens.size(); ++k) {
        size_t last = 0;
        int repeat = 1;
        if (!separatorAt(sql, tokens, k, last, repeat)) continue;
        // The batch ends where the separator's line starts and the next one begins at that
        // line's end, so that line numbers inside a batch stay those of the script.
        const size_t lineStart = sql.rfind('\n', tokens[k].begin);
        current.endToken = k;
        // With "select 1", "go 2" and "select 2" on three lines, the first batch is bytes 0 to 9,
        // its line break included, and the second begins at byte 13, the break after "go 2". A
        // separator on the script's first line has no break before it, so the batch ends at the
        // "go" itself.
        current.end = lineStart == std::string_view::npos || lineStart < current.begin
                          ? tokens[k].begin
                          : lineStart + 1;
        current.repeat = repeat;
        out.push_back(current);
        const size_t lineEnd = sql.find('\n', tokens[last].end);
        current = Range{};
        current.firstToken = last + 1;
        current.begin = lineEnd == std::string_view::npos ? sql.size() : lineEnd;
        // Skips the repeat number too, which would otherwise be read as part of the next batch.
        k = last;
    }
    // What follows the last separator is always added, even when empty, so the result has at least
    // one range.
    current.endToken = tokens.size();
    current.end = sql.size();
    out.push_back(current);
    return out;
}

std::vector<SqlScript::Batch> SqlScript::split(const QString& script) {
    const std::string sql = script.toStdString();
    const std::vector<TsqlToken> tokens = TsqlTokenizer::tokenize(sql);
    std::vector<Batch> out;
    int line = 1;
    size_t counted = 0;
    for (const Range& r : ranges(sql, tokens)) {
        // Counts only the breaks since the previous range, so the script is scanned once. This
        // comes before empty batches are skipped, or their lines would be lost. A batch after a
        // separator starts with the rest of that line, so it carries the separator's line number.
        line +=
            static_cast<int>(std::count(sql.begin() + static_cast<std::ptrdiff_t>(counted),
                                        sql.begin() + static_cast<std::ptrdiff_t>(r.begin), '\n'));
        counted = r.begin;
        if (r.firstToken == r.endToken) continue;
        out.push_back(
            {QString::fromUtf8(sql.data() + r.begin, static_cast<qsizetype>(r.end - r.begin)),
             r.repeat, line});
    }
    return out;
}

QStringList SqlScript::batches(const QString& script) {
    QStringList out;
    for (const Batch& b : split(script))
        for (int i = 0; i < b.repeat; ++i) out.append(b.text);
    return out;
}

}  // namespace plat::db
