/*
 * Performs script lines one at a time on controls that sit in frame windows of their own. run()
 * splits a line into words and hands them to perform(), which picks the action by the first word
 * and reaches its target through control() and element(). A "busy" line is only queued: the
 * desktop's process-events hook calls performBusyLine() in the middle of a later line to carry it
 * out. The exception type decides what a failure means: a plat::RuntimeError becomes an event and
 * the script goes on, any other std::exception ends it.
 */
#include "ScriptRunner.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QApplication>
#include <QEvent>

#include "ElementWalker.h"
#include "StateDump.h"
#include "UserInput.h"
#include "platform/RuntimeError.h"
#include "platform/ShellWords.h"

namespace {

// The words are joined by one space whatever stood between them in the script. A start beyond the
// last word gives an empty text.
QString restOf(const QStringList& words, int from) {
    return words.mid(from).join(QLatin1Char(' '));
}

// Index 0 is the command itself, which the message quotes. The exception thrown here ends the
// script.
QString need(const QStringList& words, int index, const char* what) {
    if (index >= words.size())
        throw std::runtime_error(std::string("missing ") + what + " after " +
                                 words.first().toStdString());
    return words.at(index);
}

}  // namespace

ScriptRunner::ScriptRunner(ControlHost& host, SessionValues& values,
                           plat::RecordingDesktopServices& desktop, EventLog& log,
                           QString defaultClassId)
    : host_(host),
      values_(values),
      desktop_(desktop),
      log_(log),
      defaultClassId_(std::move(defaultClassId)) {
    // The hook holds a bare pointer to this runner, so the runner must not move, and its
    // destructor has to take the hook away.
    desktop_.setProcessEventsHook([this] { performBusyLine(); });
}

ScriptRunner::~ScriptRunner() {
    // The desktop is only borrowed and may live on; an empty hook keeps it from calling a runner
    // that is gone.
    desktop_.setProcessEventsHook({});
}

plat::ActiveControl* ScriptRunner::lastControl() const {
    if (plat::ActiveControl* c = host_.current()) return c;
    // last_ is a QPointer and turns null when its control is destroyed, so callers must expect a
    // null result.
    return last_;
}

bool ScriptRunner::run(const QStringList& lines) {
    lineNumber_ = 0;
    for (const QString& line : lines) {
        // Counted before blank and comment lines are skipped, so that the number matches the
        // line's place in the script, starting at 1.
        ++lineNumber_;
        const QStringList words = plat::ShellWords::split(line, {.comments = true});
        if (words.isEmpty()) continue;
        // Handlers are tried in order, so a RuntimeError must be caught first, or the general
        // handler could take it and end the script.
        try {
            perform(words);
        } catch (const plat::RuntimeError& e) {
            log_.add({{"event", "Error"},
                      {"line", lineNumber_},
                      {"number", static_cast<qint64>(e.number())},
                      {"description", e.description()},
                      {"source", e.source()}});
        } catch (const std::exception& e) {
            error_ =
                QStringLiteral("line %1: %2").arg(lineNumber_).arg(QString::fromUtf8(e.what()));
            return false;
        }
        // A busy line fails inside the event processing of another line, where it cannot throw.
        // Its reason waits in busyError_ until that other line has returned, and the message
        // carries the number of that line.
        if (!busyError_.isEmpty()) {
            error_ = QStringLiteral("line %1: busy line: %2").arg(lineNumber_).arg(busyError_);
            return false;
        }
        // Between lines the host is idle: controls that asked to close are destroyed and
        // objects queued for deletion go.
        host_.destroyClosed();
        // processEvents() does not carry out deferred deletes when no event loop is running, so
        // they are sent explicitly.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    // A line still waiting means that the script did less than it says, so the run fails even
    // though each performed line succeeded.
    if (!busyLines_.empty()) {
        error_ = QStringLiteral("busy line never performed (no busy cursor showed after it): ") +
                 busyLines_.front().join(QLatin1Char(' '));
        return false;
    }
    return true;
}

void ScriptRunner::performBusyLine() {
    // Performing a line may itself let events run and so lead back here; inBusyLine_ stops that
    // nesting. Without a busy cursor the line keeps waiting for a later call.
    if (busyLines_.empty() || inBusyLine_ || desktop_.busyCursorDepth() == 0) return;
    // The line is copied and taken off the queue before it runs, so it is not tried again if it
    // fails, and it may queue further lines. Each call performs at most one.
    const QStringList words = busyLines_.front();
    busyLines_.pop_front();
    inBusyLine_ = true;
    // Nothing may unwind into the code that let the events run.
    try {
        perform(words);
    } catch (const plat::RuntimeError& e) {
        log_.add({{"event", "Error"},
                  {"line", lineNumber_},
                  {"number", static_cast<qint64>(e.number())},
                  {"description", e.description()},
                  {"source", e.source()}});
    } catch (const std::exception& e) {
        // Only the first reason is kept, as several busy lines can fail before run() looks.
        if (busyError_.isEmpty()) busyError_ = QString::fromUtf8(e.what());
    }
    inBusyLine_ = false;
}

// The frame is owned locally until the end, so a failed creation destroys it again. After that it
// stays in frames_ for the runner's life, even when its control is closed.
void ScriptRunner::createControl(const QString& classId) {
    auto frame = std::make_unique<QWidget>();
    frame->setWindowTitle(classId);
    QString why;
    plat::ActiveControl* control = host_.create(classId, frame.get(), &why);
    if (!control) throw std::runtime_error(why.toStdString());
    created_ = true;
    last_ = control;
    // The control keeps the size it gives itself, so that geometry does not depend on the host.
    const QSize size = control->testAttribute(Qt::WA_Resized) || !control->sizeHint().isValid()
                           ? control->size()
                           : control->sizeHint();
    control->setGeometry(QRect(QPoint(0, 0), size));
    frame->resize(size);
    frame->show();
    // The host's window is the active one, so that focus and key navigation behave as for a user.
    QApplication::setActiveWindow(frame.get());
    frames_.push_back(std::move(frame));
}

plat::ActiveControl& ScriptRunner::control() {
    if (plat::ActiveControl* c = host_.current()) return *c;
    // created_ tells a script that has not made a control yet from one whose control is gone. A
    // script starting with "init" gets the default control; "init" after "close", with no other
    // control open, fails.
    if (!created_) {
        createControl(defaultClassId_);
        // This relies on the host making a newly created control its current one.
        return *host_.current();
    }
    throw std::runtime_error("no open control (it was closed)");
}

QWidget& ScriptRunner::element(const QString& path) {
    // The path is looked up afresh for each line, within the control that is current at that
    // moment, so no widget pointer is kept between lines.
    QWidget* w = ElementWalker::find(&control(), path);
    if (!w) throw std::runtime_error("no element named " + path.toStdString());
    return *w;
}

// There is at least one word: run() skips empty lines and "busy" refuses to queue one. The command
// is matched without regard to case, while its arguments keep theirs.
void ScriptRunner::perform(const QStringList& words) {
    const QString command = words.first().toLower();
    if (command == QLatin1String("control")) {
        createControl(words.size() > 1 ? words.at(1) : defaultClassId_);
    } else if (command == QLatin1String("init")) {
        control().call(QStringLiteral("XtenderInit"));
    } else if (command == QLatin1String("value")) {
        if (!values_.assign(restOf(words, 1))) throw std::runtime_error("value needs FIELD=TEXT");
    } else if (command == QLatin1String("notify")) {
        const QString notice = need(words, 1, "a notice name");
        // The command, the notice and four arguments make six words.
        if (words.size() > 6) throw std::runtime_error("notify takes at most four arguments");
        std::vector<plat::Value> args{notice};
        // The listener gets five arguments in each case: "notify X a" passes X, a and three empty
        // texts.
        for (int i = 2; i < 6; ++i) args.emplace_back(i < words.size() ? words.at(i) : QString());
        control().invoke(QStringLiteral("NotifyListener"), args, plat::CallKind::Method);
    } else if (command == QLatin1String("record")) {
        host_.moveToRecord(restOf(words, 1));
    } else if (command == QLatin1String("click") && words.size() == 4) {
        // Four words mean a grid cell, as in "click list 2 0". This branch has to stand before the
        // general "click", which would otherwise try to read the row as a kind of click.
        bool rowOk = false, colOk = false;
        const int row = words.at(2).toInt(&rowOk);
        const int column = words.at(3).toInt(&colOk);
        if (!rowOk || !colOk) throw std::runtime_error("click ELEMENT ROW COLUMN takes numbers");
        if (!UserInput::clickCell(element(words.at(1)), row, column))
            throw std::runtime_error("no cell " + words.at(2).toStdString() + " " +
                                     words.at(3).toStdString() + " in a grid named " +
                                     words.at(1).toStdString());
    } else if (command == QLatin1String("type")) {
        const QString name = need(words, 1, "an element");
        if (!UserInput::type(element(name), restOf(words, 2)))
            throw std::runtime_error(name.toStdString() + " takes no typing");
    } else if (command == QLatin1String("choose")) {
        const QString name = need(words, 1, "an element");
        QWidget& target = element(name);
        if (auto* option = qobject_cast<QAbstractButton*>(&target);
            option && option->isCheckable()) {
            if (words.size() > 2) throw std::runtime_error("choose OPTION takes no item");
            // A checkable button has no items to pick from, so choosing it means clicking it.
            UserInput::click(target, UserInput::Click::Left);
        } else if (!UserInput::choose(target, restOf(words, 2))) {
            throw std::runtime_error("no item " + restOf(words, 2).toStdString() + " in " +
                                     name.toStdString());
        }
    } else if (command == QLatin1String("click")) {
        UserInput::Click click;
        // value() gives an empty text for a plain "click NAME", where at() would be out of range;
        // parseClick() decides what an empty text means.
        if (!UserInput::parseClick(words.value(2), &click))
            throw std::runtime_error("click takes left, right or double");
        UserInput::click(element(need(words, 1, "an element")), click);
    } else if (command == QLatin1String("key")) {
        int key = 0;
        Qt::KeyboardModifiers modifiers;
        // need() has made sure of the word at index 2, so the element's name at index 1 below
        // exists too. Words from index 3 on are modifiers.
        if (!UserInput::parseKey(need(words, 2, "a key"), words.mid(3), &key, &modifiers))
            throw std::runtime_error("unknown key or modifier");
        UserInput::key(element(words.at(1)), key, modifiers);
    } else if (command == QLatin1String("slide")) {
        auto* slider = qobject_cast<QAbstractSlider*>(&element(need(words, 1, "an element")));
        if (!slider) throw std::runtime_error("slide takes a slider or scroll bar");
        bool ok = false;
        const int value = need(words, 2, "a value").toInt(&ok);
        if (!ok) throw std::runtime_error("slide takes a number");
        // Where a user drags the thumb to: the element keeps the value within its range.
        slider->setValue(value);
    } else if (command == QLatin1String("call")) {
        const QString method = need(words, 1, "a method name");
        std::vector<plat::Value> args;
        for (int i = 2; i < words.size(); ++i) args.emplace_back(words.at(i));
        const plat::Value result = control().invoke(method, args, plat::CallKind::Method);
        // A method without a result leaves no event of its own.
        if (!result.isNull())
            log_.add(
                {{"event", "Result"}, {"method", method}, {"value", EventLog::toJson(result)}});
    } else if (command == QLatin1String("set")) {
        const QString assignment = restOf(words, 1);
        // Only the first "=" separates: "set Caption=a=b" gives the property Caption the text a=b.
        // The position is -1 without a sign and 0 without a name, and both are refused. The name
        // is trimmed, the text is not.
        const qsizetype eq = assignment.indexOf(QLatin1Char('='));
        if (eq <= 0) throw std::runtime_error("set needs PROPERTY=TEXT");
        control().put(assignment.left(eq).trimmed(), plat::Value(assignment.mid(eq + 1)));
    } else if (command == QLatin1String("answer")) {
        // The reply is handed to the desktop in advance, so this line belongs before the one that
        // opens the message box.
        const QString b = need(words, 1, "a button").toLower();
        if (b == QLatin1String("ok"))
            desktop_.answerNext(plat::MsgAnswer::OK);
        else if (b == QLatin1String("yes"))
            desktop_.answerNext(plat::MsgAnswer::Yes);
        else if (b == QLatin1String("no"))
            desktop_.answerNext(plat::MsgAnswer::No);
        else
            throw std::runtime_error("answer takes OK, Yes or No");
    } else if (command == QLatin1String("menu")) {
        // The caption may contain spaces, and a bare "menu" passes an empty text on instead of
        // failing.
        desktop_.chooseNext(restOf(words, 1));
    } else if (command == QLatin1String("shell")) {
        bool ok = false;
        const long result = need(words, 1, "a result").toLong(&ok);
        if (!ok) throw std::runtime_error("shell takes a number");
        desktop_.shellResultNext(result);
    } else if (command == QLatin1String("busy")) {
        if (words.size() < 2) throw std::runtime_error("busy needs a line to perform");
        // The line is stored without the word "busy" and is not checked now; a mistake in it shows
        // only when it is performed.
        busyLines_.push_back(words.mid(1));
    } else if (command == QLatin1String("dump")) {
        log_.add(StateDump::of(control()));
    } else if (command == QLatin1String("close")) {
        // The control is destroyed at once, unlike one that asks to close itself, which waits for
        // destroyClosed() between lines.
        host_.destroy(&control());
    } else {
        throw std::runtime_error("unknown line: " + words.first().toStdString());
    }
}
