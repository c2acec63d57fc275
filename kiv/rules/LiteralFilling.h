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
#include <QString>
#include <QStringView>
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
};

}  // namespace kiv
