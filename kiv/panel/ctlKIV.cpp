/*
 * Joins the host's control protocol to the alert page, the refresh cycle and the panel session.
 * The constructor only builds the elements and the keyboard handling; the work starts with
 * XtenderInit, which claims the thread's panel, opens the connection, adapts the look and forces
 * the first refresh. After that, host notices, presses on Refresh and the page's callback all lead
 * to RefreshAlerts, which passes them to RefreshCycle. Calls by name arrive through invoke, and
 * the destructor gives the claim back. Most steps run as numbered statements of a Procedure, so
 * the numbers identify a step in error reports.
 */
#include "ctlKIV.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QResizeEvent>

#include "kiv/LibraryName.h"
#include "kiv/data/modSubroutines.h"
#include "kiv/keyboard/ArrowNavigation.h"
#include "kiv/keyboard/FocusMark.h"
#include "kiv/keyboard/PaneSwitch.h"
#include "kiv/keyboard/TabNavigation.h"
#include "kiv/panel/AlertPageView.h"
#include "kiv/panel/PanelLook.h"
#include "kiv/panel/PanelSession.h"
#include "kiv/panel/RefreshCycle.h"
#include "kiv/rules/RuleStore.h"
#include "platform/DesktopServices.h"
#include "platform/Procedure.h"

#ifndef KIV_PRODUCT_URL
// The build may define its own address; this one applies otherwise. A right press on Refresh opens
// it.
#define KIV_PRODUCT_URL "https://www.norvale.example/kiv"
#endif

namespace kiv {

using plat::Procedure;
using plat::Value;

namespace {

// Built on first use and shared by all panels. The entries receive the panel as a parameter, so
// they must not capture one.
const plat::DispatchTable<ctlKIV>& dispatchTable() {
    static const auto table = [] {
        plat::DispatchTable<ctlKIV> t;
        // Insists on exactly one argument: none or two raise an invalid procedure call before the
        // method is entered.
        auto firstArg = [](std::vector<Value>& args) -> const Value& {
            if (args.size() != 1) throw plat::RuntimeError::invalidProcedureCall();
            return args[0];
        };
        t.method(QStringLiteral("DisableAlert"),
                 [firstArg](ctlKIV& p, std::vector<Value>& args) {
                     p.DisableAlert(firstArg(args));
                     return Value();
                 })
            .method(QStringLiteral("DoActionSQL"),
                    [firstArg](ctlKIV& p, std::vector<Value>& args) {
                        p.DoActionSQL(firstArg(args).textOrEmpty());
                        return Value();
                    })
            .method(QStringLiteral("FetchTaskCentreServerAlias"),
                    [firstArg](ctlKIV& p, std::vector<Value>& args) {
                        return Value(p.FetchTaskCentreServerAlias(firstArg(args).textOrEmpty()));
                    })
            .property(QStringLiteral("VisualMode"), [](ctlKIV& p) { return Value(p.visualMode()); })
            .property(QStringLiteral("AlertCount"), [](ctlKIV& p) { return Value(p.alertCount()); })
            .property(QStringLiteral("FirstShown"), [](ctlKIV& p) { return Value(p.firstShown()); })
            .property(QStringLiteral("LastId"), [](ctlKIV& p) { return Value(p.lastId()); });
        return t;
    }();
    return table;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Creation, form and host protocol

ctlKIV::ctlKIV(QWidget* parent) : plat::XtenderControl(parent) {
    Procedure proc(QStringLiteral("KIV.ctlKIV.UserControl_Initialize"));
    proc(100, [&] {
        resize(148, 304);
        setAutoFillBackground(true);
        QPalette pal = palette();
        // The look until AdaptToHostVersion knows the host's version and sets the colours again.
        pal.setColor(QPalette::Window, look::fixedColour(look::kPanelBack));
        setPalette(pal);
        setCursor(Qt::ArrowCursor);

        // Made before refresh_, which keeps a reference to it. The callback uses refresh_, which
        // does not exist yet, so it must not be called while the constructor is still at work.
        page_ = new AlertPageView(*this, [this] { RefreshAlerts(false); });

        cmdRefresh_ = new QPushButton(QStringLiteral("Refresh"), this);
        cmdRefresh_->setObjectName(QStringLiteral("cmdRefresh"));
        cmdRefresh_->setGeometry(0, 212, 49, 25);
        cmdRefresh_->setAccessibleDescription(QStringLiteral("Run the alert rules again"));
        cmdRefresh_->setFont(look::arial825());
        cmdRefresh_->setAutoFillBackground(true);  // graphical style: the background shows
        QPalette bp = cmdRefresh_->palette();
        bp.setColor(QPalette::Button, look::fixedColour(look::kRefreshBack));
        cmdRefresh_->setPalette(bp);
        // The press itself is watched, not the clicked signal, because the right button has an
        // action too and the refresh starts as the button goes down.
        cmdRefresh_->installEventFilter(this);

        refresh_ = std::make_unique<RefreshCycle>(
            *this, *page_, cmdRefresh_,
            RefreshCycle::Host{[this](const QString& field) { return raiseGetValue(field); },
                               [this](const QString& title) { raiseSetWindowTitle(title); }});
        // The page did not exist when the size was set above, so it is fitted to it here.
        page_->fitTo(width(), height());
    });
    // Key preview: Tab moves the focus among the panel's elements by tab index. The Refresh
    // button comes first (0), the other elements follow in the order they were made.
    proc(110, [&] {
        // Refresh is made after the page, so creation order alone would not put it first. Only
        // direct children are numbered here; widgets nested inside them are not.
        int index = 0;
        TabNavigation::setTabIndex(*cmdRefresh_, index++);
        for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (w != cmdRefresh_) TabNavigation::setTabIndex(*w, index++);
        TabNavigation::enable(*this, QStringLiteral("KIV.ctlKIV"), kAllTabKinds);
    });
    // Beyond Tab: the arrow keys from Refresh through the shown alerts' buttons and the paging
    // arrows, F6 out to the host's next pane, and a mark around the focused element.
    proc(120, [&] {
        // Given as a function rather than a fixed list, so that the order can follow what the page
        // shows when it is asked for.
        ArrowNavigation::enable(*this, [this] {
            std::vector<QWidget*> order = page_->arrowOrder();
            order.insert(order.begin(), cmdRefresh_);
            return order;
        });
        PaneSwitch::enable(*this);
        FocusMark::enable(*this);
    });
}

ctlKIV::~ctlKIV() {
    // Called from the destructor's body, while page_ and refresh_ still exist.
    UserControl_Terminate();
}

void ctlKIV::XtenderInit() {
    Shared_Initialize();
}

void ctlKIV::Shared_Initialize() {
    Procedure proc(QStringLiteral("KIV.ctlKIV.Shared_Initialize"));
    // Set before the claim, so that a refused panel also reaches endPanel when it ends and clears
    // the duplicate flag it caused.
    started_ = true;
    bool duplicate = false;
    proc(100, [&] { duplicate = !PanelSession::claimPanel(); });
    // A refused panel leaves before it touches the cached parameters, the login or the shared
    // connection, which the running panel on this thread uses.
    if (duplicate) {
        proc(110, [&] { raiseCloseSelf(); });
        return;
    }
    proc(140, [&] { modSubroutines::InvalidateSysParams(); });

    // Takes the statement numbers 150 to 180; the next free one is 190.
    PanelSession::Login login = PanelSession::readLogin(
        proc, 150, [this](const QString& field) { return raiseGetValue(field); });
    QString levelText, userId;
    proc(190, [&] { raiseSetWindowTitle(QStringLiteral("Norvale")); });
    proc(200, [&] { levelText = raiseGetValue(QStringLiteral("lvSession.LevelSystem")); });
    proc(210, [&] { userId = raiseGetValue(QStringLiteral("lvSession.UserId")); });
    proc(220, [&] { page_->setFirstShown(1); });

    // Stays 0 if the step below does not complete, the same level that a text without a leading
    // number gives.
    std::int32_t level = 0;
    proc(230, [&] { level = PanelSession::LevelFromText(levelText); });
    proc(240, [&] { modSubroutines::CalculateAuthID(userId, login.database); });

    // Without a connection the panel neither registers for notices nor refreshes. Its claim stays
    // in force until UserControl_Terminate gives it back.
    if (!PanelSession::connect(proc, 250, login, level)) {
        proc(260, [&] { raiseCloseSelf(); });
        return;
    }
    // The look is settled before the first alerts are drawn. This step may also lift the one-panel
    // guard, which works only after the claim above, since claiming sets the flag again.
    proc(270, [&] { AdaptToHostVersion(); });
    proc(280, [&] { raiseRegisterForNotice(QStringLiteral("nNewId")); });
    proc(290, [&] { RefreshAlerts(true); });
}

void ctlKIV::AdaptToHostVersion() {
    // Reported under the name of the step that chooses the look.
    Procedure proc(QStringLiteral("KIV.ctlKIV.SetVisualMode"));
    QString version;
    proc(100, [&] { version = raiseGetValue(QStringLiteral("lvSession.MasterVersion")); });

    QString chosen;
    // The more specific test must come first, because "4.41." also begins with "4.". So "4.41.2"
    // chooses "4" silently, "4.30.1" chooses "4" after the message, and "10.6.1" chooses "10" and
    // lets further panels start. An empty version falls into the last branch as well.
    proc(110, [&] {
        if (version.left(5) == QLatin1String("4.41.")) {
            chosen = QStringLiteral("4");
        } else if (version.left(2) == QLatin1String("4.")) {
            plat::showMessage(
                kLibrary,
                QStringLiteral("This version of KIV has not been") + plat::kLineBreak +
                    QStringLiteral("tested on iMIS versions prior to 4.41.") + plat::kLineBreak +
                    QStringLiteral("The application may not perform correctly."),
                plat::MsgButtons::OK, plat::MsgIcon::Information,
                QStringLiteral("Unknown iMIS version"));
            chosen = QStringLiteral("4");
        } else {
            chosen = QStringLiteral("10");
            if (PanelSession::runsSeveralPanels(version)) PanelSession::allowSeveralPanels();
        }
    });

    // Anything but "4" means the flat look, including a choice that was never made.
    const bool threeD = chosen == QLatin1String("4");
    QColor back;
    proc(120, [&] {
        // QPalette() is the application's default palette, so the colour does not depend on what
        // the constructor set on this panel.
        back = threeD ? QPalette().color(QPalette::Button) : look::fixedColour(look::kPanelBack);
        sVisualMode_ = chosen;
    });
    proc(130, [&] {
        QPalette pal = palette();
        pal.setColor(QPalette::Window, back);
        setPalette(pal);
    });
    // The button takes the panel's background in both looks, replacing the colour of its own that
    // the constructor gave it.
    proc(140, [&] {
        QPalette pal = cmdRefresh_->palette();
        pal.setColor(QPalette::Button, back);
        cmdRefresh_->setPalette(pal);
    });
    proc(150, [&] { page_->moreLabel()->setFrameShadow(threeD ? QFrame::Sunken : QFrame::Plain); });
    proc(160, [&] {
        page_->overviewLabel()->setFrameStyle(threeD ? (QFrame::Panel | QFrame::Sunken)
                                            : (QFrame::Box | QFrame::Plain));
    });
    // A flat button usually paints no background of its own; the automatic fill switched on in the
    // constructor keeps the colour visible.
    proc(170, [&] { cmdRefresh_->setFlat(!threeD); });
}

void ctlKIV::NotifyListener(const QString& noticeName, const QString& arg1, const QString&,
                            const QString&, const QString&) {
    Procedure proc(QStringLiteral("KIV.ctlKIV.NotifyListener"));
    QString notice, first;
    proc(100, [&] {
        notice = noticeName;
        first = arg1;
    });
    // Other notices change nothing, not even the page shown.
    if (notice != QLatin1String("nNewId")) return;
    // Back to the first page before the refresh, so that the new record's alerts are not shown
    // from the old position. The page numbers its own statements from 110, which is why the next
    // one here is 140.
    page_->backToFirstPage(proc, 110);
    // "1" runs the rules again even for the same record; with any other text they run only if the
    // record has changed.
    proc(140, [&] { RefreshAlerts(first == QLatin1String("1")); });
}

void ctlKIV::UserControl_Terminate() {
    Procedure proc(QStringLiteral("KIV.ctlKIV.UserControl_Terminate"), Procedure::Style::Silent);
    // A panel that never started leaves the flags of a running one alone.
    proc(100, [&] {
        if (started_) PanelSession::endPanel();
    });
    // Raised whether or not the panel had started.
    proc(110, [&] { raiseCloseSelf(); });
}

plat::Value ctlKIV::invoke(const QString& name, std::vector<Value>& args, plat::CallKind kind) {
    // The panel's own names come first; a name the table does not offer goes to the base class.
    if (dispatchTable().offers(name)) return dispatchTable().invoke(*this, name, args, kind);
    return plat::XtenderControl::invoke(name, args, kind);
}

QStringList ctlKIV::propertyNames() const {
    return dispatchTable().readable();
}

int ctlKIV::alertCount() const {
    return refresh_->alerts().alertCount();
}

const kivdetail::AlertOutput& ctlKIV::alert(int slot) const {
    // The reference points into the run that refresh_ owns, so it must not be kept beyond the
    // panel's life.
    return refresh_->alerts().alert(slot);
}

int ctlKIV::firstShown() const {
    return page_->firstShown();
}

const QString& ctlKIV::lastId() const {
    // Empty until the rules have run for a record, and again after a refresh that found the
    // database away, so that the next refresh runs them once more.
    return refresh_->lastId();
}

void ctlKIV::RefreshAlerts(bool force) {
    // May return before anything is shown: while the rules are running, the request is just noted
    // and carried out afterwards.
    refresh_->RefreshAlerts(force);
}

void ctlKIV::RefreshItems(const QString& id) {
    // Runs the rules without comparing records. It neither updates lastId nor shows the result;
    // RefreshAlerts does both.
    refresh_->RefreshItems(id);
}

void ctlKIV::resizeEvent(QResizeEvent* event) {
    plat::XtenderControl::resizeEvent(event);
    // A resize can arrive before the constructor has made the page.
    if (page_) page_->fitTo(width(), height());
}

// ---------------------------------------------------------------------------------------------
// Mouse

bool ctlKIV::eventFilter(QObject* watched, QEvent* event) {
    // The second of two quick presses arrives as a double click (without a press of its own):
    // it is a button going down all the same.
    if (watched == cmdRefresh_ && (event->type() == QEvent::MouseButtonPress ||
                                   event->type() == QEvent::MouseButtonDblClick)) {
        // Both event types tested above are mouse events, which makes the cast valid.
        cmdRefresh_MouseDown(static_cast<QMouseEvent*>(event)->button());
    }
    // The press is passed on after it has been handled; the base class's answer decides whether
    // the button receives it.
    return plat::XtenderControl::eventFilter(watched, event);
}

void ctlKIV::cmdRefresh_MouseDown(Qt::MouseButton button) {
    Procedure proc(QStringLiteral("KIV.ctlKIV.cmdRefresh_MouseDown"));
    proc(100, [&] {
        // Every button other than the right one, the middle one included, forces a refresh. If
        // that happens while rules are running, RefreshCycle keeps it as a pending forced refresh
        // and starts it after the run.
        if (button == Qt::RightButton) {
            constexpr int kShowNormal = 1;
            plat::DesktopServices::current().shellOpen(QStringLiteral("open"),
                                                       QStringLiteral(KIV_PRODUCT_URL), QString(),
                                                       QString(), kShowNormal);
        } else {
            RefreshAlerts(true);
        }
    });
}

// ---------------------------------------------------------------------------------------------
// Services for the items

void ctlKIV::DoActionSQL(const QString& psRunCommand) {
    Procedure proc(QStringLiteral("KIV.ctlKIV.DoActionSQL"));
    // The administrator's action SQL, run as written: running it is the action's purpose.
    proc(100, [&] { modSubroutines::Exec_SQL_No_Return(psRunCommand); });
}

QString ctlKIV::FetchTaskCentreServerAlias(const QString& psServerAlias) {
    Procedure proc(QStringLiteral("KIV.ctlKIV.FetchTaskCentreServerAlias"));
    // Stays empty if the statement does not complete.
    QString result;
    proc(100, [&] {
        // The statement has no quotes around the place of the alias, so SqlText must supply the
        // whole literal. Joining the bare alias would break the statement.
        result = modSubroutines::Exec_SQL_SP_String(
            QStringLiteral("select SUBSTITUTE from dbo.Gen_Tables where TABLE_NAME = "
                           "'KIV_TASKCENTRE_SERVERS' and CODE = ") +
                modSubroutines::SqlText(psServerAlias),
            QStringLiteral("Gen_Tables"));
    });
    return result;
}

void ctlKIV::DisableAlert(const plat::Value& pvSEQN) {
    Procedure proc(QStringLiteral("KIV.ctlKIV.DisableAlert"), Procedure::Style::Silent);
    std::int32_t seqn = 0;
    // Kept apart from the statement below: a value that cannot be converted ends the call here,
    // since going on would address rule 0.
    const bool converted = proc(100, [&] { seqn = pvSEQN.toInt32(); });
    if (!converted) return;
    // Changes the database only. The alerts of the last run stay in place until the rules run
    // again.
    proc(110, [&] {
        modSubroutines::Exec_SQL_No_Return(RuleStore::disableSql(seqn));
    });
}

}  // namespace kiv
