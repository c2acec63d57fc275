#pragma once
// The TaskCentre action: "alias;task;param1;param2" queued on the TaskCentre server that the
// panel's lookup table names for the alias, with the alert's key value and user as variables.
#include <QString>

namespace plat {
class ActiveControl;
class Dispatchable;
}  // namespace plat

namespace kivdetail {

// Queues the task; false after a failure, which is shown without the server's password. The
// server configuration comes from the item's container (FetchTaskCentreServerAlias).
bool DoActionTaskCentre(const plat::ActiveControl& item, const QString& sActionText,
                        const QString& sKeyValue, const QString& sImisUser);

// Takes the text up to the first ";" off the front of `sText` (all of it when there is none).
QString NextParam(QString& sText);

// Whether the TaskCentre client interface can be created on this workstation.
bool TaskCentreInstalled();

// Sets the parameter value of the task's input variable `sName`, when the task has one.
void SetTCVar(plat::Dispatchable& variables, const QString& sName, const QString& sValue);

}  // namespace kivdetail
