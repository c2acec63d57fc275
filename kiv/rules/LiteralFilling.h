#pragma once
// Puts SQL string literals into SQL text written by an administrator (rule criteria) at named
// placeholders, so that each value stays inside its literal whatever the text around the
// placeholder is: code, a string, a quoted name or a comment.
//
// The text is read the way both database products read it: the embedded engine (block comments
// do not nest, "--" runs to a line feed, `name` is a quoted name) and the server (block comments
// nest, "--" runs to a carriage return or a line feed). Where a placeholder stands:
//   - in code: the literal as given;
//   - inside a string: the literal with every quote doubled, so the string goes on around it;
//   - inside a quoted name: the literal with the name's closing quote doubled;
//   - inside a comment: the literal with "*/", "/*" and line breaks made harmless, so the
//     comment goes on around it (the comment's text changes, which means nothing to the SQL);
//   - where the two products disagree whether it is code or inside a string: an empty string
//     literal, the one text that is harmless in both.
#include <QHashFunctions>
#include <QString>
#include <QStringView>
#include <unordered_map>
#include <vector>

#include "kiv/KIVExport.h"

namespace kiv {

class KIV_EXPORT LiteralFilling {
  public:
    struct Placeholder {
        QStringView name;      // matched without regard to letter case
        const QString* value;  // a SQL string literal: 'text' with each quote doubled
    };

    // `text` with every placeholder replaced, in one pass from the start: at each position the
    // first placeholder of the list that matches there is taken, and text put in is never
    // searched again.
    static QString fill(QStringView text, const std::vector<Placeholder>& placeholders);

    // A rule's criteria with its placeholders filled: the record ID and the user, already
    // written as string literals, and the desktop's URL.
    static QString fillRule(QStringView criteria, const QString& qId, const QString& qUser);

    // Where a reader of SQL text stands at one place of the text: in code, in a string, in a
    // quoted name (with its closing quote) or in a comment.
    struct Standing {
        enum class Context : unsigned char { Code, String, QuotedName, LineComment, BlockComment };
        Context context = Context::Code;
        QChar closing;
    };

    // A text read once for a list of placeholder names: the pieces between the placeholders and
    // where each placeholder stands, so that filling it with values reads nothing again.
    class KIV_EXPORT Template {
      public:
        Template() = default;
        Template(QStringView text, const std::vector<QStringView>& names);
        // The text with each placeholder replaced by its value (values[k] for names[k]), fitted
        // to where it stands; as fill() with the same names and values.
        QString fill(const std::vector<const QString*>& values) const;

      private:
        struct Piece {
            qsizetype textLength;  // text copied before the placeholder
            int name;              // the placeholder after it; -1 after the last piece
            Standing embedded, server;
        };
        QString text_;
        std::vector<Piece> pieces_;
    };

    // fillRule for the rules of one run after another: each criteria text is read once and
    // kept while the runs go on using it; a text that the last run did not use is dropped.
    class KIV_EXPORT RuleTexts {
      public:
        // Starts a run: drops the texts that the run before did not use.
        void startRun();
        // As fillRule.
        QString fill(const QString& criteria, const QString& qId, const QString& qUser);
        size_t kept() const { return texts_.size(); }

      private:
        struct Kept {
            Template form;
            unsigned lastRun;
        };
        using Texts = std::unordered_map<QString, Kept>;
        Texts texts_;
        unsigned run_ = 0;
        // The texts in the order the last run and this one asked for them: a run that asks
        // in the same order as the one before finds each text without hashing it.
        std::vector<Texts::value_type*> expected_, asked_;
    };
};

}  // namespace kiv
