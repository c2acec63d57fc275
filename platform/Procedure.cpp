/*
 * Turns a failed statement into a report. The call operator catches the exception, converts a
 * standard one with fromStd and hands it to fail, which completes and records the error before the
 * handler or the style acts on it. Unless that step throws, the operator returns false and the
 * caller can go on with its next statement.
 */
#include "Procedure.h"

#include <new>

#include "DesktopServices.h"

namespace plat {

Procedure::Procedure(QString qualifiedName, Style style)
    : name_(std::move(qualifiedName)), style_(style) {}

Procedure::Procedure(QString qualifiedName, Handler handler)
    : name_(std::move(qualifiedName)), handler_(std::move(handler)) {}

// "KIV.ctlKIV.RefreshAlerts" gives "KIV"; a name without a dot is returned whole.
QString Procedure::library() const {
    return name_.section(QLatin1Char('.'), 0, 0);
}

QString Procedure::standardText(const RuntimeError& e, const QString& name, int line) {
    return e.description() + kLineBreak + QStringLiteral("in ") + name +
           QStringLiteral(" at line ") + QString::number(line) + kLineBreak +
           QStringLiteral("Source: ") + e.source();
}

QString Procedure::noSourceText(const RuntimeError& e, const QString& name, int line) {
    return e.description() + kLineBreak + QStringLiteral("in ") + name +
           QStringLiteral(" at line ") + QString::number(line);
}

QString Procedure::multiLineText(const RuntimeError& e, const QString& name, int line) {
    return e.description() + kLineBreak + QStringLiteral("in ") + name + QStringLiteral(" ") +
           kLineBreak + QStringLiteral("Line ") + QString::number(line) + kLineBreak +
           QStringLiteral("Source ") + e.source();
}

RuntimeError Procedure::fromStd(const std::exception& e) {
    if (dynamic_cast<const std::bad_alloc*>(&e)) return {7, QStringLiteral("Out of memory")};
    return {5, QString::fromLocal8Bit(e.what())};
}

void Procedure::fail(int line, RuntimeError error) {
    // Errors raised by the runtime carry the library as their source, as on the original
    // platform; errors raised by other components keep theirs.
    if (error.source().isEmpty()) error.setSource(library());
    // Stored before anything is shown or thrown, so lastError() also works for Silent and Raise. A
    // later success does not clear it.
    lastError_ = error;
    lastLine_ = line;
    // A handler replaces the styles entirely; style_ is still Standard here, so going on would
    // show a second report.
    if (handler_) {
        handler_(error, line);
        return;
    }
    switch (style_) {
        case Style::Standard:
            showMessage(library(), standardText(error, name_, line));
            break;
        case Style::NoSource:
            showMessage(library(), noSourceText(error, name_, line));
            break;
        case Style::MultiLine:
            showMessage(library(), multiLineText(error, name_, line));
            break;
        case Style::Silent:
            break;
        case Style::Raise:
            // Thrown from inside the operator's catch block, so its sibling catch clauses do not
            // take it and it reaches the procedure's caller.
            throw RuntimeError::componentFailure(name_.section(QLatin1Char('.'), 1, 1), name_);
    }
}

}  // namespace plat
