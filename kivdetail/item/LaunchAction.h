#pragma once
// The Launch action: a command line split into the file and its parameters and opened through
// the desktop's shell, with the shell's failures named in a message.
#include <QString>
#include <cstdint>

namespace kivdetail {

// The file and the parameters of a Launch command, split as the shell gets them.
struct LaunchCommand {
    QString file;
    QString parameters;
};

// Splits a trimmed, non-empty command: a quoted file runs to its closing quote (the quotes
// are dropped when they enclose more than nothing), an unquoted one to the first blank.
LaunchCommand SplitLaunchCommand(const QString& psRunCommand);

// Opens the command (trimmed in place); false after a failure, which is shown naming alert
// `lSeqn`. An unexpected error raises the item's component failure.
bool DoActionLaunch(QString& psRunCommand, std::int32_t lSeqn);

// The shell's error text for a result of 32 or less.
QString ShellExecuteErrors(long& lErrorCode);

}  // namespace kivdetail
