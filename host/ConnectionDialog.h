#pragma once
// The small dialog in which kiv-host asks for its database when started without one: the
// sample database (offered when it exists), an embedded database file, or a server with its
// database, login, password and encryption. OK is enabled only for a choice that can be opened.
#include <QDialog>

#include "DatabaseChoice.h"

class QButtonGroup;
class QComboBox;
class QDialogButtonBox;
class QLineEdit;
class QRadioButton;

class ConnectionDialog : public QDialog {
    Q_OBJECT
  public:
    // Shows `initial` (the remembered choice); `sample` is the sample database's file, empty
    // when there is none.
    ConnectionDialog(const DatabaseChoice& initial, const QString& sample,
                     QWidget* parent = nullptr);

    // What the user chose, with the password typed.
    DatabaseChoice choice() const;

  private:
    void update();

    QString sample_;
    QRadioButton* sampleOption_ = nullptr;
    QRadioButton* fileOption_ = nullptr;
    QRadioButton* serverOption_ = nullptr;
    QLineEdit* file_ = nullptr;
    QLineEdit* server_ = nullptr;
    QLineEdit* database_ = nullptr;
    QLineEdit* login_ = nullptr;
    QLineEdit* password_ = nullptr;
    QComboBox* encryption_ = nullptr;
    QDialogButtonBox* buttons_ = nullptr;
};

class QSettings;
class SessionValues;

// Asks for the database in a ConnectionDialog (modal, over `parent`) showing the choice
// remembered in `settings`; on Open remembers the new choice (without the password) and sets
// the session values. False when the user cancels.
bool askForDatabase(SessionValues& values, QSettings& settings, const QString& sample,
                    QWidget* parent = nullptr);
