/*
 * Outside a run, a failure is shown at once in a message box. Between runStarted and runFinished,
 * failures are collected in held_ instead, and a repeat raises a count rather than adding an
 * entry. ruleStarted keeps the current rule's number up to date, so equal errors of different
 * rules stay apart. The cancellation and limit warnings do not pass through this list and appear
 * at once, even in the middle of a run.
 */
#include "MessageBoxReports.h"

#include "kiv/LibraryName.h"
#include "platform/DesktopServices.h"
#include "platform/Procedure.h"

namespace kiv {

// A failure held until the end of the run, with how often it happened.
struct MessageBoxReports::Held {
    std::int32_t rule;
    QString procedure;
    int line;
    plat::RuntimeError error;
    int count;
};

// Defined here because the vector of Held needs the complete struct, which the header just
// declares.
MessageBoxReports::MessageBoxReports() = default;
MessageBoxReports::~MessageBoxReports() = default;

void MessageBoxReports::failed(const QString& procedure, int line,
                               const plat::RuntimeError& error) {
    if (!holding_) {
        plat::showMessage(kLibrary, plat::Procedure::standardText(error, procedure, line));
        return;
    }
    // Rule 7 failing three times with the same error at the same line gives one entry with count
    // 3; the same error under rule 8 starts a second entry.
    for (Held& h : held_) {
        if (h.rule == rule_ && h.line == line && h.procedure == procedure &&
            h.error.number() == error.number() && h.error.description() == error.description()) {
            ++h.count;
            return;
        }
    }
    held_.push_back({rule_, procedure, line, error, 1});
}

void MessageBoxReports::runStarted() {
    holding_ = true;
    held_.clear();
    rule_ = 0;
}

void MessageBoxReports::runFinished() {
    holding_ = false;
    rule_ = 0;
    // Taken out of the member before the first box opens, so a call that reaches this object
    // meanwhile cannot change the list being walked.
    std::vector<Held> held;
    held.swap(held_);
    for (const Held& h : held) {
        QString text = plat::Procedure::standardText(h.error, h.procedure, h.line);
        if (h.count > 1)
            text += plat::kLineBreak +
                    QStringLiteral("(%1 times in this run of the rules)").arg(h.count);
        plat::showMessage(kLibrary, text);
    }
}

void MessageBoxReports::ruleStarted(const AlertRule* rule) {
    rule_ = rule ? rule->lSeqn : 0;
}

QString MessageBoxReports::cancelledText(const AlertRule& rule) {
    return QStringLiteral("The alert rule %1 \"%2\" was cancelled before it ended.")
        .arg(rule.lSeqn)
        .arg(rule.sDescription);
}

void MessageBoxReports::ruleCancelled(const AlertRule& rule) {
    plat::showMessage(kLibrary, cancelledText(rule), plat::MsgButtons::OK,
                      plat::MsgIcon::Exclamation);
}

void MessageBoxReports::tooManyAlerts() {
    plat::showMessage(
        kLibrary,
        QStringLiteral(
            "Critical error!  Exceeded maximum number of alert outputs for this record!"),
        plat::MsgButtons::OK, plat::MsgIcon::Exclamation,
        QStringLiteral("Maximum alerts exceeded"));
}

}  // namespace kiv
