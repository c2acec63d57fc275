#pragma once
// The command line of kiv-host.
#include <QString>
#include <QStringList>

class HostOptions {
  public:
    static constexpr const char* kDefaultClassId = "KIV.ctlKIV";

    // Parses the arguments (program name first); on failure `error` says why.
    bool parse(const QStringList& arguments, QString* error);
    // True when the arguments ask for script mode (checked before the application starts, since
    // script mode runs on the offscreen platform).
    static bool wantsScript(int argc, char** argv);

    QString scriptFile;
    bool dump = false;
    bool open = false;
    QString screenshotFile;
    QString classId = QString::fromLatin1(kDefaultClassId);
    QStringList values;   // FIELD=TEXT
    QStringList records;  // record IDs offered by the record chooser
    bool helpShown = false;
};
