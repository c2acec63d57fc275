#include "Rewriter.h"

#include <algorithm>
#include <string_view>

#include "ServerInfo.h"
#include "TsqlForms.h"

namespace plat::db::embedded {

using Kind = TsqlToken::Kind;
using T = TsqlTokenizer;
using K = TsqlKeyword;

namespace {

// SQLite ends the text at a NUL character. A string holding one becomes an expression that
// makes the same text from its bytes.
std::string textFromBytes(std::string_view bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out = "cast(x'";
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out + "' as text)";
}

// The token-level forms: system values, literals, catalog names, `dbo.` in stored code.
std::string rewriteTokens(const Source& s, size_t i, size_t e, const SessionValues* session) {
    const std::string& text = s.text;
    std::string out;
    out.reserve(s.toks[e - 1].end - s.toks[i].begin + 16);
    size_t pos = s.toks[i].begin;
    auto put = [&](size_t first, size_t last, std::string_view replacement) {
        out.append(text, pos, s.toks[first].begin - pos);
        out += replacement;
        pos = s.toks[last].end;
    };
    if (kw(s, i, e, K::Delete) && !kw(s, i + 1, e, K::From)) put(i, i, "delete from");
    const size_t kind = kw(s, i + 1, e, K::Temp) || kw(s, i + 1, e, K::Temporary) ? i + 2 : i + 1;
    const bool storedCode =
        kw(s, i, e, K::Create) && (kw(s, kind, e, K::View) || kw(s, kind, e, K::Trigger));
    // SQLite names the schema on the index, never on its table: `create index X on dbo.T`.
    const bool index = kw(s, i, e, K::Create) &&
                       (kw(s, i + 1, e, K::Index) ||
                        (T::isWord(text, s.toks[std::min(i + 1, e - 1)], "unique") &&
                         kw(s, i + 2, e, K::Index)));
    for (size_t k = i; k < e; ++k) {
        const TsqlToken& t = s.toks[k];
        if (t.kind == Kind::SystemValue) {
            const SystemValue value = systemValueAt(s, k);
            if (value == SystemValue::Version)
                put(k, k, T::quote(versionText().toStdString()));
            else if (!session)
                put(k, k, systemParameter(value));
            else if (value == SystemValue::Identity && session->identity == 0)
                put(k, k, "NULL");
            else
                put(k, k, std::to_string(session->get(value)));
        } else if (t.kind == Kind::String &&
                   std::string_view(text).substr(t.begin, t.end - t.begin).find('\0') !=
                       std::string_view::npos &&
                   !(text[t.begin] == 'x' || text[t.begin] == 'X')) {
            put(k, k, textFromBytes(T::stringValue(text, t)));
        } else if (t.kind == Kind::String && T::hasUnicodePrefix(text, t)) {
            put(k, k, std::string_view(text).substr(t.begin + 1, t.end - t.begin - 1));
        } else if ((t.kind == Kind::Word || t.kind == Kind::QuotedName) &&
                   punct(s, k + 1, e, '.') && k + 2 < e &&
                   (s.toks[k + 2].kind == Kind::Word || s.toks[k + 2].kind == Kind::QuotedName) &&
                   !(k > i && punct(s, k - 1, e, '.'))) {
            const std::string owner = lowerAscii(T::name(text, t));
            const std::string object = lowerAscii(T::name(text, s.toks[k + 2]));
            if (owner == "sys" && object == "objects") {
                put(k, k + 2, "temp.kivsys_objects");
                k += 2;
            } else if ((owner == "dbo" || owner == "sys") && object == "sysobjects") {
                put(k, k + 2, "temp.sysobjects");
                k += 2;
            } else if (owner == "dbo" && (storedCode || index)) {
                // A view or trigger is stored as written and read again by connections that do
                // not call the file's schema "dbo" (SQLite's own tools): keep it out.
                put(k, k + 1, "");
                ++k;
            }
        }
    }
    out.append(text, pos, s.toks[e - 1].end - pos);
    // Any other NUL (between words, in a comment or a name) separates like a blank.
    for (char& c : out)
        if (c == '\0') c = ' ';
    return out;
}

}  // namespace

std::string rewrite(const Source& s, size_t i, size_t e, const SessionValues* session) {
    if (transactionStatement(s, i, e)) {
        if (kw(s, i, e, K::Begin)) return "begin immediate";
        return kw(s, i, e, K::Commit) ? "commit" : "rollback";
    }
    // A plain BEGIN also takes the write lock at once: a deferred transaction that reads and
    // then writes fails at the write, whatever the busy time-out, when another process wrote in
    // between.
    if (kw(s, i, e, K::Begin) && i + 1 == e) return "begin immediate";
    if (std::optional<std::string> forms = rewriteTsqlForms(s, i, e)) {
        const Source rewritten(std::move(*forms));
        return rewriteTokens(rewritten, 0, rewritten.toks.size(), session);
    }
    return rewriteTokens(s, i, e, session);
}

}  // namespace plat::db::embedded
