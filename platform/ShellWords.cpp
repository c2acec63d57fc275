/*
 * Reads the text once, character by character, with the quote state deciding what each character
 * means. Characters gather in word until an unquoted blank or the end of the text completes it.
 */
#include "ShellWords.h"

namespace plat {

QStringList ShellWords::split(const QString& text, Options options) {
    QStringList words;
    QString word;
    bool inWord = false;  // a word has started, even if it is still empty ("")
    enum class Quote { None, Single, Double } quote = Quote::None;

    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // At the end of the text this is a null character, which is neither quote nor blank, so a
        // trailing backslash is kept as it stands.
        const QChar next = i + 1 < text.size() ? text.at(i + 1) : QChar();
        switch (quote) {
            case Quote::Single:
                if (c == QLatin1Char('\''))
                    quote = Quote::None;
                else
                    word += c;
                continue;
            case Quote::Double:
                if (c == QLatin1Char('"')) {
                    // Closing a quote does not end the word: a"b c"d gives the single word ab cd.
                    quote = Quote::None;
                } else if (c == QLatin1Char('\\') && next == QLatin1Char('"')) {
                    word += next;
                    ++i;
                } else {
                    word += c;
                }
                continue;
            case Quote::None:
                break;
        }
        if (c.isSpace()) {
            // Testing inWord rather than the length keeps empty words: a "" b gives three.
            if (inWord) words << word;
            word.clear();
            inWord = false;
        } else if (c == QLatin1Char('#') && !inWord && options.comments) {
            // Leaves the loop, as the switch has already ended. In a#b the # is ordinary text.
            break;
        } else if (c == QLatin1Char('\'')) {
            quote = Quote::Single;
            inWord = true;
        } else if (c == QLatin1Char('"')) {
            quote = Quote::Double;
            inWord = true;
        } else if (c == QLatin1Char('\\') &&
                   (next == QLatin1Char('"') || next == QLatin1Char('\'') || next.isSpace())) {
            // Only quotes and blanks are escaped, so that Windows-style paths keep their
            // backslashes.
            word += next;
            ++i;
            inWord = true;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) words << word;
    return words;
}

}  // namespace plat
