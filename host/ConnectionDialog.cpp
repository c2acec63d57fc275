/*
 * Asks the user which database to open: an installed sample, a database file or a server.
 * askForDatabase() fills the dialog from the stored settings, runs it until the user closes it
 * and, only after acceptance, saves the choice and applies it to the session's values. The widgets
 * hold the whole state in between: choice() reads them afresh at each call, and update() uses that
 * reading to decide whether the Open button can be pressed.
 */
#include "ConnectionDialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// The parent given here owns the field and deletes it, so callers keep plain pointers.
QLineEdit* field(QWidget* parent, const char* name, const QString& text) {
    auto* edit = new QLineEdit(text, parent);
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}

}  // namespace

ConnectionDialog::ConnectionDialog(const DatabaseChoice& initial, const QString& sample,
                                   QWidget* parent)
    : QDialog(parent), sample_(sample) {
    setWindowTitle(QStringLiteral("Open a database"));
    setObjectName(QStringLiteral("dlgConnection"));
    auto* layout = new QVBoxLayout(this);

    sampleOption_ = new QRadioButton(QStringLiteral("&Sample database"), this);
    sampleOption_->setObjectName(QStringLiteral("optSample"));
    // With no sample path the option stays visible but cannot be picked, and its tooltip tells the
    // user why.
    sampleOption_->setEnabled(!sample.isEmpty());
    sampleOption_->setToolTip(sample.isEmpty() ? QStringLiteral("No sample database is installed")
                                               : sample);
    layout->addWidget(sampleOption_);

    fileOption_ = new QRadioButton(QStringLiteral("Database &file"), this);
    fileOption_->setObjectName(QStringLiteral("optFile"));
    layout->addWidget(fileOption_);
    auto* fileForm = new QFormLayout();
    file_ = field(this, "txtFile", initial.file);
    file_->setPlaceholderText(QStringLiteral("/path/to/database.db"));
    fileForm->addRow(QStringLiteral("F&ile:"), file_);
    layout->addLayout(fileForm);

    serverOption_ = new QRadioButton(QStringLiteral("Se&rver"), this);
    serverOption_->setObjectName(QStringLiteral("optServer"));
    layout->addWidget(serverOption_);
    auto* serverForm = new QFormLayout();
    server_ = field(this, "txtServer", initial.server);
    server_->setPlaceholderText(QStringLiteral("host, host,port or data source"));
    database_ = field(this, "txtDatabase", initial.database);
    login_ = field(this, "txtLogin", initial.login);
    // Starts empty whatever the initial choice holds, so the user types the password each time the
    // dialog opens.
    password_ = field(this, "txtPassword", QString());
    password_->setEchoMode(QLineEdit::Password);
    encryption_ = new QComboBox(this);
    encryption_->setObjectName(QStringLiteral("cboEncryption"));
    // The levels must be in the list before the next statement: setCurrentText() on a list that
    // cannot be edited selects only an item already there, and a text that matches none leaves the
    // first level selected.
    for (const char* level : DatabaseChoice::kEncryptionLevels)
        encryption_->addItem(QString::fromLatin1(level));
    encryption_->setCurrentText(initial.encryption);
    serverForm->addRow(QStringLiteral("Ser&ver:"), server_);
    serverForm->addRow(QStringLiteral("&Database:"), database_);
    serverForm->addRow(QStringLiteral("&Login:"), login_);
    serverForm->addRow(QStringLiteral("&Password:"), password_);
    serverForm->addRow(QStringLiteral("&Encryption:"), encryption_);
    layout->addLayout(serverForm);

    auto* note = new QLabel(QStringLiteral("The choice is remembered; the password is not."), this);
    note->setWordWrap(true);
    layout->addWidget(note);
    buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons_->button(QDialogButtonBox::Ok)->setText(QStringLiteral("&Open"));
    layout->addWidget(buttons_);

    // A stored Sample choice cannot stand when no sample is installed, as it would check a
    // disabled option. With an empty sample path, a stored server "db1" gives Server, and an empty
    // server gives File.
    DatabaseChoice::Kind kind = initial.kind;
    if (kind == DatabaseChoice::Kind::Sample && sample.isEmpty())
        kind = initial.server.isEmpty() ? DatabaseChoice::Kind::File : DatabaseChoice::Kind::Server;
    (kind == DatabaseChoice::Kind::Sample  ? sampleOption_
     : kind == DatabaseChoice::Kind::File ? fileOption_
                                           : serverOption_)
        ->setChecked(true);

    for (QRadioButton* option : {sampleOption_, fileOption_, serverOption_})
        connect(option, &QRadioButton::toggled, this, &ConnectionDialog::update);
    for (QLineEdit* edit : {file_, server_, database_, login_})
        connect(edit, &QLineEdit::textChanged, this, &ConnectionDialog::update);
    connect(encryption_, &QComboBox::currentTextChanged, this, &ConnectionDialog::update);
    connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Typing into a field chooses its option.
    connect(file_, &QLineEdit::textEdited, fileOption_, [this] { fileOption_->setChecked(true); });
    // textEdited comes from the user's typing only, not from setText(), so filling a field from
    // code would not switch the option.
    for (QLineEdit* edit : {server_, database_, login_, password_})
        connect(edit, &QLineEdit::textEdited, serverOption_,
                [this] { serverOption_->setChecked(true); });
    // The fields were filled and the option checked before the signals were connected, so the Open
    // button gets its first state here.
    update();
}

// Reads the fields of all options, not just the chosen one, so server details survive in the
// result when a file is chosen. Blanks around names are dropped, " db1 " giving "db1", but the
// password is kept exactly as typed because blanks may belong to it.
DatabaseChoice ConnectionDialog::choice() const {
    DatabaseChoice c;
    c.kind = sampleOption_->isChecked() ? DatabaseChoice::Kind::Sample
             : fileOption_->isChecked() ? DatabaseChoice::Kind::File
                                        : DatabaseChoice::Kind::Server;
    c.file = file_->text().trimmed();
    c.server = server_->text().trimmed();
    c.database = database_->text().trimmed();
    c.login = login_->text().trimmed();
    c.password = password_->text();
    c.encryption = encryption_->currentText();
    return c;
}

// Hides QWidget::update(), so a call on this class sets the Open button's state and does not ask
// for a repaint.
void ConnectionDialog::update() {
    buttons_->button(QDialogButtonBox::Ok)->setEnabled(choice().complete(sample_));
}

// Returns false on cancel, before save() or apply() has run; true means both were called with the
// same choice.
bool askForDatabase(SessionValues& values, QSettings& settings, const QString& sample,
                    QWidget* parent) {
    ConnectionDialog dialog(DatabaseChoice::load(settings), sample, parent);
    if (dialog.exec() != QDialog::Accepted) return false;
    const DatabaseChoice choice = dialog.choice();
    choice.save(settings);
    choice.apply(values, sample);
    return true;
}
