#pragma once
// The SQL action: the administrator's statement, with the alert's key value put in, handed to
// the item's container (the panel), which runs it and reports its own failures.
#include <QString>

namespace plat {
class ActiveControl;
}

namespace kivdetail {

// The statement with every "{ID}" (exact case) filled with the key value so that it never
// leaves its literal (plat::LiteralFilling): inside quotes, as in '{ID}', it stands as the text
// of that string, with single quotes doubled; elsewhere as a string literal of its own; inside
// a comment it cannot end the comment.
QString SqlActionStatement(const QString& sActionText, const QString& sKeyValue);

// Calls the container's DoActionSQL with the statement; true whatever the container did (a
// container that cannot take the call leaves nothing to report).
bool DoActionSQLInContainer(const plat::ActiveControl& item, const QString& sSQL);

}  // namespace kivdetail
