#pragma once
// The command line of kiv-host.
#include <QString>
#include <QStringList>

class HostOptions {
  public:
    static constexpr const char* kDefaultClassId = "KIV.ctlKIV";

    // Parses the arguments (program name first); on failure `error` says why (for --help and
    // --version, which set helpShown: the text to print). Needs no application object, so it runs before the display is opened.
    bool parse(const QStringList& arguments, QString* error);

    QString scriptFile;
    bool dump = false;
    bool open = false;
    QString screenshotFile;
    QString classId = QString::fromLatin1(kDefaultClassId);
    QStringList values;   // FIELD=TEXT
    QStringList records;  // record IDs offered by the record chooser
    bool helpShown = false;
};
