#pragma once
// The SQL action: the administrator's statement, with the alert's key value put in, handed to
// the item's container (the panel), which runs it and reports its own failures.
#include <QString>

#include "kivdetail/KIVDetailExport.h"
#include "kivdetail/item/AlertOutput.h"

namespace plat {
class ActiveControl;
}

namespace kivdetail {

// The statement with every "{ID}" (exact case) filled with the key value so that it never
// leaves its literal (plat::LiteralFilling): inside quotes, as in '{ID}', it stands as the text
// of that string, with single quotes doubled; elsewhere as a string literal of its own; inside
// a comment it cannot end the comment.
KIVDETAIL_EXPORT QString SqlActionStatement(const QString& sActionText, const QString& sKeyValue);

// The statement an alert's SQL action runs: its action text without surrounding blanks, with
// "{ID}" filled as above when the alert's type is exactly "ID", else as written. The item and
// the web service's staff actions both run this.
KIVDETAIL_EXPORT QString SqlActionFor(const AlertOutput& alert);

// Calls the container's DoActionSQL with the statement; true whatever the container did (a
// container that cannot take the call leaves nothing to report).
bool DoActionSQLInContainer(const plat::ActiveControl& item, const QString& sSQL);

}  // namespace kivdetail
