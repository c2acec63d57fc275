// kiv-host: stands in for the CRM desktop client that hosts the controls of KIV and KIVDetail.
#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QPixmap>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QWindow>
#include <cstdio>
#include <memory>

#include "ConnectionDialog.h"
#include "ControlHost.h"
#include "DesktopIdentity.h"
#include "EventLog.h"
#include "HostOptions.h"
#include "HostWindow.h"
#include "ScriptRunner.h"
#include "SessionValues.h"
#include "platform/QtDesktopServices.h"
#include "platform/RecordingDesktopServices.h"
#include "platform/ShellLauncher.h"

namespace {

void complain(const QString& text) {
    std::fprintf(stderr, "kiv-host: %s\n", text.toLocal8Bit().constData());
}

// The picture of a control as its window shows it. A control that fills a shown window is
// taken from the window's last drawing (the updates still queued drawn first), which is what the
// user sees and costs no second drawing of the page; any other is drawn into a picture afresh.
QPixmap screenshotOf(QWidget& control) {
    QWidget* window = control.window();
    const QRect place(control.mapTo(window, QPoint(0, 0)), control.size());
    if (window != &control && control.isVisible() && window->windowHandle() &&
        window->windowHandle()->isExposed() && window->rect().contains(place)) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
        const QPixmap shown = window->screen()->grabWindow(window->winId(), place.x(), place.y(),
                                                           place.width(), place.height());
        if (shown.size() == control.size()) return shown;
    }
    return control.grab();
}

int runScript(const HostOptions& options, SessionValues& values) {
    QFile file(options.scriptFile);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        complain(QStringLiteral("cannot read ") + options.scriptFile);
        return 2;
    }
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));

    plat::RecordingDesktopServices desktop;
    const plat::ShellLauncher launcher;
    if (options.open)
        desktop.setShellOpener([&launcher](const QString& operation, const QString& fileName,
                                           const QString& parameters, const QString& directory,
                                           int show) {
            return launcher.open(operation, fileName, parameters, directory, show);
        });
    EventLog log;
    log.follow(desktop);
    int status = 0;
    {
        ControlHost host(values, log);
        ScriptRunner runner(host, values, desktop, log, options.classId);
        if (!runner.run(lines)) {
            complain(runner.error());
            status = 2;
        }
        // What happens after the script (the end of controls still open) is not part of it.
        desktop.setListener({});
        if (!options.screenshotFile.isEmpty()) {
            plat::ActiveControl* control = runner.lastControl();
            if (!control) {
                complain(QStringLiteral("no control to render"));
                status = 2;
            } else if (!screenshotOf(*control).save(options.screenshotFile, "PNG")) {
                complain(QStringLiteral("cannot write ") + options.screenshotFile);
                status = 2;
            }
        }
        if (options.dump) {
            const QByteArray document = log.document();
            std::fwrite(document.constData(), 1, static_cast<size_t>(document.size()), stdout);
            std::fflush(stdout);
        }
    }
    return status;
}

int runInteractive(QApplication& app, const HostOptions& options, SessionValues& values) {
    plat::QtDesktopServices desktop;
    // Started from the desktop menu: no database named, so the user chooses one.
    if (DatabaseChoice::needed(values)) {
        QSettings settings;
        const QString sample =
            findSampleDatabase(QCoreApplication::applicationDirPath(),
                               QStandardPaths::writableLocation(QStandardPaths::AppDataLocation));
        if (!askForDatabase(values, settings, sample)) return 0;
    }
    EventLog log;
    log.setEcho(true);
    ControlHost host(values, log);
    HostWindow window(host, values, options.records);
    window.show();
    window.openControl(options.classId);
    return app.exec();
}

}  // namespace

int main(int argc, char** argv) {
    // Options first: help and mistakes need no display.
    QStringList arguments;
    for (int i = 0; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    HostOptions options;
    QString error;
    if (!options.parse(arguments, &error)) {
        std::fprintf(options.helpShown ? stdout : stderr, "%s\n", error.toLocal8Bit().constData());
        return options.helpShown ? 0 : 2;
    }
    const bool script = !options.scriptFile.isEmpty();
    if (script) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // Qt's own event loop in place of GLib's, which signals itself with a system call for
        // every event posted (a hundred at the panel's start); a script needs no GLib source.
        qputenv("QT_NO_GLIB", "1");
    } else if (qEnvironmentVariableIsEmpty("DISPLAY") &&
               qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
               qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        complain(QStringLiteral("no display: run under xvfb-run, or use --script FILE --dump"));
        return 2;
    }
    QApplication app(argc, argv);
    DesktopIdentity::apply();

    SessionValues values;
    values.loadEnvironment();
    for (const QString& assignment : options.values) {
        if (!values.assign(assignment)) {
            complain(QStringLiteral("--value needs FIELD=TEXT"));
            return 2;
        }
    }
    return script ? runScript(options, values) : runInteractive(app, options, values);
}
