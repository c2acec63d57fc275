/*
 * Reads lines from a source, gathers them into a batch and hands the batch to the tool when a
 * separator line or the end arrives. The loop needs only a function that returns a line or
 * nothing; the terminal one adds editing and history. A failed batch changes the exit status only
 * when stopping on errors is set.
 */
#include "Console.h"

#include <editline/readline.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "platform/db/SqlScript.h"
#include "platform/db/TsqlTokenizer.h"

namespace {

// The repeat count when `line` ends the batch typed so far as a separator line ("go", "go N"
// outside any literal, quoted name or comment the batch leaves open); 0 when it does not.
int separatorRepeat(const QString& batch, const QString& line) {
    // The whole batch is tokenized again with each line, because only the text before it tells
    // whether a "go" stands inside an open comment or literal. After "select 1", the line "go 3"
    // splits off a second range, and the first one's repeat, 3, is returned.
    const std::string text = (batch + line + QLatin1Char('\n')).toStdString();
    const auto ranges = plat::db::SqlScript::ranges(text, plat::db::TsqlTokenizer::tokenize(text));
    return ranges.size() >= 2 ? ranges.front().repeat : 0;
}

bool isCommand(const QString& line, std::initializer_list<const char*> names) {
    const QString word = line.trimmed();
    for (const char* name : names)
        if (word.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) return true;
    return false;
}

}  // namespace

Console::Console(SqlTool& tool, LineSource source, bool stopOnError)
    : tool_(tool), source_(std::move(source)), stopOnError_(stopOnError) {}

int Console::run() {
    const QString origin = QStringLiteral("standard input");
    QString batch;
    int lines = 0;
    int number = 0;
    auto runTyped = [&](int repeat) {
        const bool blank = batch.trimmed().isEmpty();
        // A blank batch is not run, takes no number and counts as a success.
        const int status = blank ? 0 : tool_.runBatch(batch, repeat, origin, ++number, 1);
        batch.clear();
        lines = 0;
        return status;
    };
    for (;;) {
        const std::optional<QString> line =
            source_(QString::number(lines + 1) + QStringLiteral("> "));
        // The end of input acts like exit: the pending batch still runs once, whereas quit drops
        // it.
        if (!line || isCommand(*line, {"exit", ":exit"}))
            return runTyped(1) != 0 && stopOnError_ ? 1 : 0;
        if (isCommand(*line, {"quit", ":quit"})) return 0;
        if (isCommand(*line, {":reset"})) {
            batch.clear();
            lines = 0;
            continue;
        }
        if (const int repeat = separatorRepeat(batch, *line); repeat > 0) {
            if (runTyped(repeat) != 0 && stopOnError_) return 1;
            continue;
        }
        batch += *line + QLatin1Char('\n');
        ++lines;
    }
}

Console::LineSource Console::terminal() {
    using_history();
    return [](const QString& prompt) -> std::optional<QString> {
        // readline returns malloc'd memory, or null at the end of input; the pointer frees it on
        // each way out.
        const std::unique_ptr<char, void (*)(void*)> raw(readline(prompt.toLocal8Bit().constData()),
                                                         &std::free);
        if (!raw) return std::nullopt;
        if (!QString::fromLocal8Bit(raw.get()).trimmed().isEmpty()) add_history(raw.get());
        return QString::fromLocal8Bit(raw.get());
    };
}
