#pragma once
// The writer behind rewriteTsqlForms: walks a statement's tokens, reads expressions down from
// the additive level (the only levels whose forms change) and copies everything else as it is,
// blanks and comments included. Query forms (TOP, hints, temporary tables) are in QueryForms.cpp,
// expression forms in ExpressionForms.cpp.
#include <string>
#include <utility>
#include <vector>

#include "BatchSyntax.h"

namespace plat::db::embedded {

class FormsWriter {
  public:
    FormsWriter(const Source& s, size_t first) : s_(s), first_(first) {}

    // Appends the rewritten tokens [k, e) to `out`.
    void walk(size_t k, size_t e, std::string& out);
    bool changed() const { return changed_; }

  private:
    struct Piece {
        std::string text;
        bool numberLiteral = false;
    };

    // Expressions (ExpressionForms.cpp).
    bool startsOperand(size_t k, size_t e) const;
    bool namedParameter(size_t k, size_t e) const;  // ":name" at k
    size_t additive(size_t k, size_t e, Piece& out);
    size_t multiplicative(size_t k, size_t e, Piece& out);
    size_t unary(size_t k, size_t e, Piece& out);
    size_t primary(size_t k, size_t e, Piece& out);
    size_t functionCall(size_t name, size_t open, size_t e, Piece& out);
    void combine(Piece& left, char op, const Piece& right);

    // Queries (QueryForms.cpp). Each returns the index after what it handled, or `k` when the
    // token is not its form.
    size_t top(size_t k, size_t e);
    size_t tableHint(size_t k, size_t e);
    size_t createTemp(size_t k, size_t e, std::string& out);
    size_t likeSets(size_t k, size_t e, std::string& out);
    // The end of the query whose select list starts at k: an unmatched ")", ";" or e.
    size_t queryEnd(size_t k, size_t e) const;

    // Tokens.
    std::string gap(size_t k) const;
    std::string raw(size_t k) const;
    std::string lowerWord(size_t k) const;  // a Word's text in lower case, else empty
    bool word(size_t k, size_t e, const char* lower) const;
    bool punctAt(size_t k, size_t e, char c) const { return punct(s_, k, e, c); }
    size_t closing(size_t open, size_t e) const;  // the ")" matching the "(" at open
    size_t caseEnd(size_t k, size_t e) const;     // the "end" of the case at k
    // Appends token k with the blanks before it (a #temporary name quoted).
    void putToken(size_t k, std::string& out);
    void flushLimits(size_t k, std::string& out);
    void markChanged() { changed_ = true; }

    const Source& s_;
    size_t first_;
    bool changed_ = false;
    std::vector<std::pair<size_t, std::string>> limits_;  // " limit n" due before token index
};

}  // namespace plat::db::embedded
