#pragma once
// A multi-line text box whose text is kept exactly: the text last set comes back from `text()`
// as it was until the user changes it; after a change the line breaks are those of the text
// last set (CR LF for typed text), and no other character is changed on the way. Like a
// single-line edit it has a maximum length that limits what the user types or pastes, never
// what the program sets, and never keeps out half of a character.
#include <QPlainTextEdit>
#include <QString>

#include "kiv/KIVExport.h"

namespace kiv {

class KIV_EXPORT TextBox : public QPlainTextEdit {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(int maxLength READ maxLength WRITE setMaxLength NOTIFY maxLengthChanged)
  public:
    explicit TextBox(QWidget* parent = nullptr);

    QString text() const;
    void setText(const QString& text);

    // 0: no limit. Line breaks count with their characters (two for CR LF).
    int maxLength() const { return maxLength_; }
    void setMaxLength(int length);

  signals:
    void maxLengthChanged(int length);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;

  private:
    // How many more characters the user may put in place of the selection.
    int room() const;

    int maxLength_ = 0;
    QString lineBreak_;
    QString set_;  // the text last set, given back whole while the document is unchanged
};

}  // namespace kiv
