/*
 * A small control that gives the host's script mode something of each kind to drive and record.
 * XtenderInit asks the host for the session values and registers for a notice, and NotifyListener
 * reads the record again when that notice arrives. Calls by name go through the dispatch table
 * first and then to the base class. Clicks on the caption go through an event filter to the
 * desktop services, and their outcome is kept in fields that the table offers as properties for a
 * dump to show.
 */
#include "ProbeControl.h"

#include <QEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>

#include "InnerProbe.h"
#include "platform/DesktopServices.h"
#include "platform/Dispatchable.h"

using plat::Value;

namespace {

const plat::DispatchTable<ProbeControl>& table() {
    // Built on the first call and shared by all probes, which is why the entries get the control
    // as a parameter.
    static const auto t =
        plat::DispatchTable<ProbeControl>()
            .property(
                "Caption", [](ProbeControl& p) { return Value(p.caption->text()); },
                [](ProbeControl& p, const Value& v) { p.caption->setText(v.toText()); })
            .property("Answer", [](ProbeControl& p) { return Value(p.answer); })
            .property("LastShell", [](ProbeControl& p) { return Value(p.lastShell); })
            .property("PasswordGiven", [](ProbeControl& p) { return Value(p.passwordGiven); })
            .method("Echo",
                    [](ProbeControl&, std::vector<Value>& a) {
                        // at() throws when fewer than two arguments are given, where plain
                        // indexing would read past the end.
                        return Value(a.at(0).toText() + "+" + a.at(1).toText());
                    })
            .method("Ping",
                    [](ProbeControl& p, std::vector<Value>& a) {
                        p.ping(a.at(0).toText());
                        return Value();
                    })
            .method("Quit",
                    [](ProbeControl& p, std::vector<Value>&) {
                        p.quit();
                        return Value();
                    })
            .method("Fail", [](ProbeControl&, std::vector<Value>&) -> Value {
                throw plat::RuntimeError(5, "Invalid procedure call or argument", "TestLib");
            });
    return t;
}

}  // namespace

ProbeControl::ProbeControl(QWidget* parent) : plat::XtenderControl(parent) {
    resize(200, 150);
    caption = new QLabel(QStringLiteral("Probe"), this);
    caption->setObjectName(QStringLiteral("lblCaption"));
    caption->setGeometry(0, 0, 100, 20);
    caption->setToolTip(QStringLiteral("caption"));
    // A QLabel has no signals for a right click or a double click, so the probe watches its events
    // instead.
    caption->installEventFilter(this);

    auto* ask = new QPushButton(QStringLiteral("Ask"), this);
    ask->setObjectName(QStringLiteral("cmdAsk"));
    ask->setGeometry(0, 30, 60, 25);
    connect(ask, &QPushButton::clicked, this, &ProbeControl::ask);

    auto* name = new QLineEdit(this);
    name->setObjectName(QStringLiteral("txtName"));
    name->setGeometry(0, 60, 100, 20);

    auto* level = new QSlider(Qt::Horizontal, this);
    level->setObjectName(QStringLiteral("sldLevel"));
    level->setRange(0, 10);
    level->setValue(3);
    level->setGeometry(0, 90, 100, 20);

    auto* option = new QRadioButton(QStringLiteral("A"), this);
    option->setObjectName(QStringLiteral("OptA"));
    option->setChecked(true);
    option->setGeometry(0, 120, 50, 20);

    auto* hidden = new QLabel(QStringLiteral("hidden"), this);
    hidden->setObjectName(QStringLiteral("lblHidden"));
    hidden->setGeometry(60, 120, 50, 20);
    // Hidden explicitly, so it stays hidden when the probe is shown.
    hidden->hide();

    auto* inner = new InnerProbe(this);
    // The index in brackets is part of the object name and appears as it stands in element paths
    // such as detInner(0)/lblKeyword.
    inner->setObjectName(QStringLiteral("detInner(0)"));
    inner->move(110, 0);
    // Without a container the inner control could not call "Ping" when its label is clicked.
    inner->setContainer(this);
}

ProbeControl::~ProbeControl() {
    // Like the panel, the probe says goodbye to its host when it ends.
    raiseCloseSelf();
}

void ProbeControl::XtenderInit() {
    // The order of these calls is the order of the recorded events, which the script test checks
    // one by one: the record, the password, the title, the notice.
    caption->setText(QStringLiteral("ID ") + raiseGetValue(QStringLiteral("lvSession.CurrentId")));
    // Only the fact that there is a password is kept, so the property and the dump have no text to
    // show.
    passwordGiven = !raiseGetValue(QStringLiteral("lvSession.SQLUserPassword")).isEmpty();
    raiseSetWindowTitle(QStringLiteral("Probe"));
    raiseRegisterForNotice(QStringLiteral("nNewId"));
}

void ProbeControl::NotifyListener(const QString& noticeName, const QString& arg1, const QString&,
                                  const QString&, const QString&) {
    if (noticeName != QLatin1String("nNewId")) return;
    // The new record is not passed with the notice but read from the host. With "1" as first
    // argument, record 1002 gives "ID 1002 forced".
    caption->setText(QStringLiteral("ID ") + raiseGetValue(QStringLiteral("lvSession.CurrentId")) +
                     (arg1 == QLatin1String("1") ? QStringLiteral(" forced") : QString()));
}

Value ProbeControl::invoke(const QString& name, std::vector<Value>& args, plat::CallKind kind) {
    // Names that the table does not know, such as those of the base class, are passed on.
    if (table().offers(name)) return table().invoke(*this, name, args, kind);
    return plat::XtenderControl::invoke(name, args, kind);
}

QStringList ProbeControl::propertyNames() const {
    return table().readable();
}

void ProbeControl::ask() {
    const auto a = plat::showMessage(QStringLiteral("TestLib"), QStringLiteral("Proceed?"),
                                     plat::MsgButtons::YesNo, plat::MsgIcon::Question);
    // Whatever answer is not Yes counts as No.
    answer = a == plat::MsgAnswer::Yes ? QStringLiteral("Yes") : QStringLiteral("No");
}

bool ProbeControl::eventFilter(QObject* watched, QEvent* event) {
    if (watched != caption) return plat::XtenderControl::eventFilter(watched, event);
    auto& desktop = plat::DesktopServices::current();
    if (event->type() == QEvent::ContextMenu) {
        // The result is compared with the position of the entry, so 0 is Copy. When nothing is
        // chosen the clipboard is left alone.
        if (desktop.popupMenu({{QStringLiteral("Copy"), true}, {QStringLiteral("Open"), false}}) ==
            0)
            desktop.clipboardSetText(caption->text());
        // True ends the handling of the event here, so the label does not get it as well.
        return true;
    }
    if (event->type() == QEvent::MouseButtonDblClick) {
        desktop.beep();
        // The result is kept for the property "LastShell"; a "shell 7" line in the script makes it
        // 7.
        lastShell =
            desktop.shellOpen(QStringLiteral("open"), QStringLiteral("https://example.org/probe"),
                              QStringLiteral("--id \"1 2\""), QString(), 1);
        return true;
    }
    // Other events of the caption go on to the label, which needs them, for example, to paint
    // itself.
    return false;
}
