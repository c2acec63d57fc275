#pragma once
// The SQL action: the administrator's statement, with the alert's key value put in, handed to
// the item's container (the panel), which runs it and reports its own failures.
#include <QString>

namespace plat {
class ActiveControl;
}

namespace kivdetail {

// The statement with every "{ID}" replaced by the key value as the inside of a string literal
// (single quotes doubled).
QString SqlActionStatement(const QString& sActionText, const QString& sKeyValue);

// Calls the container's DoActionSQL with the statement; true whatever the container did (a
// container that cannot take the call leaves nothing to report).
bool DoActionSQLInContainer(const plat::ActiveControl& item, const QString& sSQL);

}  // namespace kivdetail
