/*
 * Turns the command line into the fields of HostOptions by means of Qt's command line parser.
 * parse() declares the options, rejects what it cannot read, answers help and version, and only
 * then copies values into the fields, so a false return leaves everything but helpShown as it was.
 * A request for help and a mistake both return false with a text in error; helpShown tells them
 * apart.
 */
#include "HostOptions.h"

#include <QCommandLineParser>

#include "ProductVersion.h"

bool HostOptions::parse(const QStringList& arguments, QString* error) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Stands in for the CRM desktop client: loads a control of KIV or KIVDetail, answers its "
        "host protocol, and in script mode drives it and reports what happened as JSON."));
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Show this help."));
    const QCommandLineOption version(QStringLiteral("version"),
                                     QStringLiteral("Show the program's version."));
    const QCommandLineOption script(QStringLiteral("script"),
                                    QStringLiteral("Run the script FILE offscreen."),
                                    QStringLiteral("FILE"));
    const QCommandLineOption dumpOpt(QStringLiteral("dump"),
                                     QStringLiteral("Print the JSON document of a script run."));
    const QCommandLineOption value(QStringLiteral("value"),
                                   QStringLiteral("A session value for GetValue (repeatable)."),
                                   QStringLiteral("FIELD=TEXT"));
    const QCommandLineOption openOpt(
        QStringLiteral("open"), QStringLiteral("In script mode, really carry out shell opens."));
    const QCommandLineOption screenshot(
        QStringLiteral("screenshot"), QStringLiteral("After the script, save the control as PNG."),
        QStringLiteral("FILE.png"));
    // The default value makes parser.value() give the standard class when the option is absent.
    const QCommandLineOption control(
        QStringLiteral("control"), QStringLiteral("Class identity of the control to load."),
        QStringLiteral("CLASSID"), QString::fromLatin1(kDefaultClassId));
    const QCommandLineOption record(QStringLiteral("record"),
                                    QStringLiteral("A record ID offered by the record chooser "
                                                   "(repeatable)."),
                                    QStringLiteral("ID"));
    parser.addOptions(
        {help, version, script, dumpOpt, value, openOpt, screenshot, control, record});
    // parse() only reports a failure, whereas the parser's process() would print the message and
    // end the program itself.
    if (!parser.parse(arguments)) {
        *error = parser.errorText();
        return false;
    }
    // This check comes before help and version: "kiv-host x --help" reports the unexpected
    // argument x and leaves helpShown false.
    if (!parser.positionalArguments().isEmpty()) {
        *error = QStringLiteral("unexpected argument: ") + parser.positionalArguments().first();
        return false;
    }
    if (parser.isSet(help)) {
        // Without an application object Qt does not know the program's name and puts a placeholder
        // into the help text, which is replaced here.
        helpShown = true;
        *error = parser.helpText().replace(QStringLiteral("<executable_name>"),
                                           QStringLiteral("kiv-host"));
        return false;
    }
    if (parser.isSet(version)) {
        helpShown = true;
        *error = QStringLiteral("kiv-host " NORVALE_VERSION);
        return false;
    }
    // value() gives the last occurrence and values() gives all of them in order: of "--script a
    // --script b" only b counts, while "--record 1 --record 2" keeps both. A text option that was
    // not given and has no default comes out empty.
    scriptFile = parser.value(script);
    dump = parser.isSet(dumpOpt);
    open = parser.isSet(openOpt);
    screenshotFile = parser.value(screenshot);
    classId = parser.value(control);
    values = parser.values(value);
    records = parser.values(record);
    return true;
}
