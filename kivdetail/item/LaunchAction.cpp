/*
 * Runs a Launch action from its command line. DoActionLaunch trims the command, has
 * SplitLaunchCommand divide it, passes both parts to the desktop's shell and judges the returned
 * number. For a failure it takes the wording from ShellExecuteErrors and shows it with the alert's
 * number and the whole command.
 */
#include "LaunchAction.h"

#include "ItemModule.h"
#include "platform/DesktopServices.h"
#include "platform/Procedure.h"

namespace kivdetail {

using plat::Procedure;

// The first character is read unchecked, which is why DoActionLaunch returns before this for an
// empty command.
LaunchCommand SplitLaunchCommand(const QString& psRunCommand) {
    LaunchCommand command;
    const QChar quoteChar = QLatin1Char('"');
    const bool startsQuoted = psRunCommand.at(0) == quoteChar;
    const qsizetype space = psRunCommand.indexOf(QLatin1Char(' ')) + 1;  // 1-based, 0: none
    const qsizetype quote = psRunCommand.indexOf(quoteChar, 1) + 1;      // from position 2
    // No blank at all, or a closing quote at the very end, means there are no parameters.
    if (space == 0 || (startsQuoted && quote == psRunCommand.size())) {
        command.file = psRunCommand;
    } else if (startsQuoted) {
        // For "a b" /x the closing quote is at position 5, so the file is "a b" and the parameters
        // keep their leading blank; without a closing quote the file is empty and everything
        // counts as parameters.
        command.file = quote > 0 ? psRunCommand.left(quote) : QString();
        command.parameters = quote > 0 ? psRunCommand.mid(quote) : psRunCommand;
    } else {
        // For calc /x the blank is at position 5: the file is calc, the parameters are /x, and the
        // blank itself is dropped.
        command.file = psRunCommand.left(space - 1);
        command.parameters = psRunCommand.mid(space);
    }
    QString& file = command.file;
    if (file.size() > 2 && file.startsWith(quoteChar) && file.endsWith(quoteChar))
        file = file.mid(1, file.size() - 2);
    return command;
}

bool DoActionLaunch(QString& psRunCommand, std::int32_t lSeqn) {
    bool result = true;
    LaunchCommand command;
    long lResult = 0;
    Procedure proc(procName("DoActionLaunch"), Procedure::Style::Raise);
    proc(100, [&] { psRunCommand = trimBlanks(psRunCommand); });
    // A command of blanks only ends here, without a message.
    if (psRunCommand.isEmpty()) return false;
    proc(110, [&] { command = SplitLaunchCommand(psRunCommand); });
    proc(120, [&] {
        lResult = plat::DesktopServices::current().shellOpen(QStringLiteral("Open"), command.file,
                                                             command.parameters, QString(), 1);
    });
    proc(130, [&] {
        // The shell reports success by a number above 32, so 33 passes and 32 is a failure.
        if (lResult > 32) return;
        const QString sError = ShellExecuteErrors(lResult);
        plat::showMessage(kLibrary,
                          QStringLiteral("Error when performing Launch action for alert #") +
                              QString::number(lSeqn) + QStringLiteral(":  ") + sError +
                              plat::kLineBreak + QLatin1Char('"') + psRunCommand + QLatin1Char('"'),
                          plat::MsgButtons::OK, plat::MsgIcon::Critical);
        result = false;
    });
    return result;
}

QString ShellExecuteErrors(long& lErrorCode) {
    // The shell's failure results and their texts; any other result is "Unknown error".
    static const std::pair<long, const char*> kErrors[] = {
        {2, "File not found"},
        {3, "Path not found"},
        {5, "Access denied"},
        {8, "Out of memory"},
        {11, "Invalid EXE file or error in EXE image"},
        {26, "A sharing violation occurred"},
        {27, "Incomplete or invalid file association"},
        {28, "DDE Time out"},
        {29, "DDE transaction failed"},
        {30, "DDE busy"},
        {31, "No association for file extension"},
        {32, "DLL not found"},
    };
    QString text;
    Procedure proc(procName("ShellExecuteErrors"), Procedure::Style::Raise);
    proc(100, [&] {
        // Set first and replaced by a match: 5 gives "Access denied", 6 keeps this text.
        text = QStringLiteral("Unknown error");
        for (const auto& [code, error] : kErrors)
            if (code == lErrorCode) text = QLatin1String(error);
    });
    return text;
}

}  // namespace kivdetail
