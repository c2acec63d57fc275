#pragma once
// Puts SQL string literals into SQL text written by an administrator (rule criteria, SQL
// actions) at named placeholders, so that each value stays inside its literal whatever the text
// around the placeholder is: code, a string, a quoted name or a comment.
//
// The text is read the way both database products read it: the embedded engine (block comments
// do not nest, "--" runs to a line feed, `name` is a quoted name) and the server (block comments
// nest, "--" runs to a carriage return or a line feed). Where a placeholder stands:
//   - in code: the literal as given;
//   - inside a string: the literal with every quote doubled, so the string goes on around it
//     (or, for a placeholder meant to stand inside quotes, the text the literal stands for);
//   - inside a quoted name: the literal with the name's closing quote doubled;
//   - inside a comment: the literal with "*/", "/*" and line breaks made harmless, so the
//     comment goes on around it (the comment's text changes, which means nothing to the SQL);
//   - where the two products disagree whether it is code or inside a string: an empty string
//     literal, the one text that is harmless in both.
#include <QString>
#include <QStringView>
#include <span>
#include <vector>

#include "PlatformExport.h"

namespace plat {

class PLATFORM_EXPORT LiteralFilling {
  public:
    // What a placeholder gives where it stands inside a string.
    enum class InString {
        Literal,  // the literal itself as text of the string: '{id}' gives 'O''B' quoted
        Text,     // the text the literal stands for: '{ID}' compares with the value itself
    };
    struct Placeholder {
        QStringView name;
        const QString* value;  // a SQL string literal: 'text' with each quote doubled
        Qt::CaseSensitivity nameCase = Qt::CaseInsensitive;
        InString inString = InString::Literal;
    };

    // The SQL string literal of `text`: in single quotes, each quote inside doubled.
    static QString literal(const QString& text);

    // `text` with every placeholder replaced, in one pass from the start: at each position the
    // first placeholder of the list that matches there is taken, and text put in is never
    // searched again.
    static QString fill(QStringView text, const std::vector<Placeholder>& placeholders);

    // Where a reader of SQL text stands at one place of the text: in code, in a string, in a
    // quoted name (with its closing quote) or in a comment.
    struct Standing {
        enum class Context : unsigned char { Code, String, QuotedName, LineComment, BlockComment };
        Context context = Context::Code;
        QChar closing;
    };

    // One placeholder found in a text: where it starts, which of the list it is, and where the
    // two readers stand there.
    struct Place {
        qsizetype at;
        int placeholder;
        Standing embedded, server;
        bool inCode() const {
            return embedded.context == Standing::Context::Code &&
                   server.context == Standing::Context::Code;
        }
    };
    // The placeholders of `text` in order, found as fill() finds them.
    static std::vector<Place> places(QStringView text, const std::vector<Placeholder>& placeholders);

    // A text read once for a list of placeholders: the pieces between the placeholders and where
    // each placeholder stands, so that filling it with values reads nothing again. Only the
    // placeholders' names, letter case and InString are used; the values come with fill().
    class PLATFORM_EXPORT Template {
      public:
        Template() = default;
        Template(QStringView text, const std::vector<Placeholder>& placeholders);
        // The template of a text already known to hold no placeholder (a text made from one
        // read with places(), its placeholders taken out): fill() gives it back, and nothing
        // is read again.
        static Template plain(QString text);
        // The text with each placeholder replaced by its value (values[k] for placeholder k),
        // fitted to where it stands; as LiteralFilling::fill with the same placeholders.
        QString fill(std::span<const QString* const> values) const;
        // Whether the text holds a placeholder at all (else fill() gives the text as read).
        bool hasPlaceholders() const { return pieces_.size() > 1; }

      private:
        struct Piece {
            qsizetype textLength;  // text copied before the placeholder
            int placeholder;       // the placeholder after it; -1 after the last piece
            InString inString;
            Standing embedded, server;
        };
        QString text_;
        std::vector<Piece> pieces_;
    };
};

}  // namespace plat
