#pragma once
// Splits a line of text into words the way a POSIX shell does, without expanding anything:
// blanks separate words, single and double quotes group, a backslash escapes a quote or a blank.
// Used for shell-open parameters and the host's script lines.
#include <QString>
#include <QStringList>

#include "PlatformExport.h"

namespace plat {

class PLATFORM_EXPORT ShellWords {
  public:
    struct Options {
        // A `#` at the start of a word outside quotes ends the line.
        bool comments = false;
    };

    // Words of `text`; an unterminated quote runs to the end of the text.
    static QStringList split(const QString& text, Options options);
    static QStringList split(const QString& text) { return split(text, Options{}); }
};

}  // namespace plat
