// The host's script lines: splitting into words and reading the words of click, key and value
// lines take any text without a crash.
#include <QString>
#include <cstdint>

#include "host/SessionValues.h"
#include "host/UserInput.h"
#include "platform/ShellWords.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    SessionValues values;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        const QStringList words = plat::ShellWords::split(line, {.comments = true});
        if (words.isEmpty()) continue;
        UserInput::Click click;
        (void)UserInput::parseClick(words.value(2), &click);
        int key = 0;
        Qt::KeyboardModifiers modifiers;
        (void)UserInput::parseKey(words.value(2), words.mid(3), &key, &modifiers);
        (void)values.assign(words.mid(1).join(QLatin1Char(' ')));
        (void)plat::ShellWords::split(line);
    }
    return 0;
}
