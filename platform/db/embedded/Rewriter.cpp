#include "Rewriter.h"

#include <string_view>

#include "ServerInfo.h"

namespace plat::db::embedded {

using Kind = TsqlToken::Kind;
using T = TsqlTokenizer;

std::string rewrite(const Source& s, size_t i, size_t e, const SessionValues& session) {
    const std::string& text = s.text;
    if (transactionStatement(s, i, e)) {
        if (kw(s, i, e, "begin")) return "begin immediate";
        return kw(s, i, e, "commit") ? "commit" : "rollback";
    }
    // A plain BEGIN also takes the write lock at once: a deferred transaction that reads and
    // then writes fails at the write, whatever the busy time-out, when another process wrote in
    // between.
    if (kw(s, i, e, "begin") && i + 1 == e) return "begin immediate";
    std::string out;
    out.reserve(s.toks[e - 1].end - s.toks[i].begin + 16);
    size_t pos = s.toks[i].begin;
    auto put = [&](size_t first, size_t last, std::string_view replacement) {
        out.append(text, pos, s.toks[first].begin - pos);
        out += replacement;
        pos = s.toks[last].end;
    };
    if (kw(s, i, e, "delete") && !kw(s, i + 1, e, "from")) put(i, i, "delete from");
    const size_t kind = kw(s, i + 1, e, "temp") || kw(s, i + 1, e, "temporary") ? i + 2 : i + 1;
    const bool storedCode =
        kw(s, i, e, "create") && (kw(s, kind, e, "view") || kw(s, kind, e, "trigger"));
    for (size_t k = i; k < e; ++k) {
        const TsqlToken& t = s.toks[k];
        if (t.kind == Kind::SystemValue) {
            const std::string n = lowerAscii(std::string(text, t.begin + 2, t.end - t.begin - 2));
            if (n == "identity")
                put(k, k, session.identity ? std::to_string(session.identity) : "NULL");
            else if (n == "version")
                put(k, k, T::quote(versionText().toStdString()));
            else
                put(k, k, std::to_string(systemValue(s, t, session)));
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
            } else if (owner == "dbo" && storedCode) {
                // A view or trigger is stored as written and read again by connections that do
                // not call the file's schema "dbo" (SQLite's own tools): keep it out.
                put(k, k + 1, "");
                ++k;
            }
        }
    }
    out.append(text, pos, s.toks[e - 1].end - pos);
    return out;
}

}  // namespace plat::db::embedded
