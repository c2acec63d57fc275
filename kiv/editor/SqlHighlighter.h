#pragma once
// Colours the T-SQL of a rule's criteria as the administrator types it: keywords, string
// literals, comments, and the rule placeholders (`{id}`, `@user`, ...) in a colour of their own
// wherever the panel fills them in, also inside strings and comments. The text is read by the
// engine's own T-SQL tokenizer, so what is coloured as a string or a comment is what the engine
// takes for one; a string, quoted name or block comment may run over several lines.
#include <QSyntaxHighlighter>
#include <QTextCharFormat>

#include "kiv/KIVExport.h"

namespace kiv {

class KIV_EXPORT SqlHighlighter : public QSyntaxHighlighter {
    Q_OBJECT
  public:
    enum class Kind { Keyword, String, Comment, Placeholder };
    // The format each kind is drawn with.
    static QTextCharFormat format(Kind kind);
    // Whether `word` is a reserved keyword of T-SQL (ASCII, without regard to case).
    static bool isKeyword(QStringView word);

    // Colours `document` (and goes with it).
    explicit SqlHighlighter(QTextDocument* document);

  protected:
    void highlightBlock(const QString& text) override;
};

}  // namespace kiv
