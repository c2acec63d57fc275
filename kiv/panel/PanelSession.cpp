/*
 * Keeps the one-panel-per-thread rule in two thread-local flags and opens the shared connection
 * with the host's login. A starting panel calls claimPanel first and goes on only if it gets true;
 * endPanel gives the claim back. The login is then read with readLogin and handed to connect,
 * which empties the password in the caller's copy, so a second attempt needs a fresh login.
 */
#include "PanelSession.h"

#include "kiv/data/modSubroutines.h"
#include "platform/Procedure.h"
#include "platform/Value.h"

namespace kiv {
namespace {

// One running panel per user-interface thread.
thread_local bool t_bPanelInitialised = false;
// Lets endPanel tell the end of a refused panel from the end of the running one.
thread_local bool t_bDuplicatePanel = false;

// The leading number of a text, 0 when it does not begin with one (blanks before it allowed).
double leadingNumber(const QString& text) {
    // Scans by hand so that text after the number is ignored: "12abc" gives 12 and " -3.5x" gives
    // -3.5.
    int i = 0;
    const int n = text.size();
    while (i < n && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t'))) ++i;
    const int start = i;
    if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) ++i;
    int digits = 0;
    while (i < n && text[i].isDigit() && text[i].unicode() < 128) ++i, ++digits;
    if (i < n && text[i] == QLatin1Char('.')) {
        ++i;
        while (i < n && text[i].isDigit() && text[i].unicode() < 128) ++i, ++digits;
    }
    // A sign or a point without a digit is no number.
    if (digits == 0) return 0;
    int end = i;
    if (i < n && (text[i] == QLatin1Char('e') || text[i] == QLatin1Char('E'))) {
        int j = i + 1;
        if (j < n && (text[j] == QLatin1Char('+') || text[j] == QLatin1Char('-'))) ++j;
        const int expStart = j;
        while (j < n && text[j].isDigit() && text[j].unicode() < 128) ++j;
        // The exponent counts only if it has digits: "2e3x" gives 2000, but "5e" gives 5.
        if (j > expStart) end = j;
    }
    bool ok = false;
    const double d = text.mid(start, end - start).toDouble(&ok);
    return ok ? d : 0;
}

}  // namespace

bool PanelSession::panelInitialised() {
    return t_bPanelInitialised;
}

bool PanelSession::duplicatePanel() {
    return t_bDuplicatePanel;
}

bool PanelSession::claimPanel() {
    if (t_bPanelInitialised) {
        t_bDuplicatePanel = true;
        return false;
    }
    t_bPanelInitialised = true;
    t_bDuplicatePanel = false;
    return true;
}

bool PanelSession::runsSeveralPanels(const QString& hostVersion) {
    // "10.6.1" is cut to "10.6." and lies inside the range; "10.3.9" is cut to "10.3." and lies
    // before it.
    const QString first5 = hostVersion.left(5);
    return QString::compare(first5, QLatin1String("10.4.")) >= 0 &&
           QString::compare(first5, QLatin1String("10.99")) <= 0;
}

void PanelSession::allowSeveralPanels() {
    t_bPanelInitialised = false;
}

void PanelSession::endPanel() {
    // When a refused panel ends, the first one keeps its claim, so a third start is still refused.
    if (!t_bDuplicatePanel) t_bPanelInitialised = false;
    t_bDuplicatePanel = false;
}

std::int32_t PanelSession::LevelFromText(const QString& text) {
    return plat::Value(leadingNumber(text)).toInt32();
}

PanelSession::Login PanelSession::readLogin(
    plat::Procedure& proc, int firstLine,
    const std::function<QString(const QString&)>& getValue) {
    Login login;
    // With firstLine 150 the four reads are statements 150, 160, 170 and 180, so the caller's next
    // number must be above 180.
    proc(firstLine, [&] { login.dataSource = getValue(QStringLiteral("lvSession.SQLHostName")); });
    proc(firstLine + 10,
         [&] { login.database = getValue(QStringLiteral("lvSession.SQLDatabase")); });
    proc(firstLine + 20, [&] { login.userId = getValue(QStringLiteral("lvSession.SQLUserId")); });
    proc(firstLine + 30,
         [&] { login.password = getValue(QStringLiteral("lvSession.SQLUserPassword")); });
    return login;
}

bool PanelSession::connect(plat::Procedure& proc, int line, Login& login, std::int32_t level) {
    // Starts as false, so an attempt that does not complete counts as not open.
    bool connected = false;
    proc(line, [&] {
        connected = modSubroutines::InitializeConnection(login.dataSource, login.database,
                                                         login.userId, login.password, level);
    });
    // Not overwritten: a QString shares its characters with the host's copy and the saved
    // login's, so filling this one would detach it and wipe nothing. The copy is only dropped.
    login.password.clear();
    return connected;
}

}  // namespace kiv
