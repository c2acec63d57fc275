// The sample association as a site would try it: its scripts on a fresh database, then the
// panel on each member shows the alerts and the overview text the sample promises.
#include <QDate>

#include "PanelFixture.h"

namespace paneltest {
namespace {

// Puts an alert into one text, its fields parted by bars. The last field is four digits for sound,
// popup, clipboard and action, so 1100 means sound and popup. The rule number, key value and
// tooltip are left out, so a difference in those does not show here.
QString shown(const kivdetail::AlertOutput& a) {
    return QStringList{a.sKeyword,
                       a.sDescription,
                       QString::number(a.iRank),
                       QString::number(a.iIcon),
                       a.sTitleText,
                       a.sClipboardText,
                       a.sActionText,
                       a.sActionType,
                       a.sLogText,
                       QStringLiteral("%1%2%3%4")
                           .arg(a.bPlaySound)
                           .arg(a.bAutoPopup)
                           .arg(a.bAutoClipboard)
                           .arg(a.bAutoAction)}
        .join(QLatin1Char('|'));
}

// One line for each alert, in the panel's order (a rank of 0 shows as the last, 32767).
std::string alerts(const kiv::ctlKIV& p) {
    QStringList out;
    for (int i = 0; i < p.alertCount(); ++i) out << shown(p.alert(i));
    return out.join(QLatin1Char('\n')).toStdString();
}

// Joins with the same line feed as alerts(), so the two texts compare as a whole and a missing,
// extra or misplaced alert fails the check. An empty list gives an empty text.
std::string lines(const QStringList& expected) {
    return expected.join(QLatin1Char('\n')).toStdString();
}

// Gives yyyy-MM-dd, the form in which the sample's rules write their dates.
QString iso(const QDate& d) {
    return d.toString(Qt::ISODate);
}

TEST_F(PanelTest, SampleAssociationShowsItsAlerts) {
    db.runScript(test::EmbeddedDatabase::sqlDirectory() +
                 QStringLiteral("/sample/sample_association.sql"));
    // The expected dates are counted from the current day because the sample's data moves with it:
    // the oldest invoice is 95 days old whenever the test runs. addMonths falls back to the last
    // day of a shorter month, and the script's months have to do the same.
    const QDate today = QDate::currentDate();
    host.values["lvSession.CurrentId"] = "1001";
    kiv::ctlKIV& p = start();
    const QString crlf = QStringLiteral("\r\n");
    // The alerts come in order of rank. The invoice of 95 days has rank 2 and those of 60 and 12
    // days have rank 10, where the two keep their order by number. The note has no rank of its own
    // and so ends the list with 32767.
    EXPECT_EQ(alerts(p),
              lines({
                  "Special handling|Prefers contact by phone only." + crlf +
                      "Do not send printed mail.|1|1|Special handling note||||note 1|1100",
                  "Unpaid invoice 50101|Annual dues of " + iso(today.addDays(-95)) + crlf +
                      "Balance due: 180.00|2|136||50101|update dbo.Invoice set BALANCE = 0 where "
                      "INVOICE_NUM = 50101|SQL||0000",
                  "Membership lapsed|Paid through " + iso(today.addMonths(-2)) + "." + crlf +
                      "Ask the member to renew today.|3|175|Renewal overdue||"
                      "https://www.norvale.example/renew?member=1001|Launch||0000",
                  "Board member|Alice Marsh sits on the board.|4|417||||||0000",
                  "New member|Joined on " + iso(today.addDays(-40)) +
                      ". Send the welcome pack.|8|19|||MAIN;42;1001;welcome|TaskCentre||0000",
                  "Unpaid invoice 50102|Spring conference of " + iso(today.addDays(-60)) + crlf +
                      "Balance due: 420.00|10|136||50102|update dbo.Invoice set BALANCE = 0 "
                      "where INVOICE_NUM = 50102|SQL||0000",
                  "Unpaid invoice 50103|Journal subscription of " + iso(today.addDays(-12)) +
                      crlf + "Balance due: 65.50|10|136||50103|update dbo.Invoice set BALANCE = "
                             "0 where INVOICE_NUM = 50103|SQL||0000",
                  "No e-mail address|No e-mail address is on file." + crlf +
                      "The action stores a placeholder address.|15|357|||update dbo.Name set "
                      "EMAIL = 'unknown@example.org' where ID = '1001'|SQL||0000",
                  "Phone +44 20 7946 0018|Phone number of Alice Marsh: +44 20 7946 0018|20|396||"
                  "+44 20 7946 0018||||0010",
                  "Note|Asked about speaking at the autumn meeting.|32767|270||Asked about speaking "
                  "at the autumn meeting.||||0000",
              }));
    // The open balance is the sum of the three unpaid invoices above: 180.00 + 420.00 + 65.50 =
    // 665.50.
    EXPECT_EQ(fixedTextLabel(p)->text().toStdString(),
              ("Alice Marsh (Fellow)" + crlf + "Paid through " + iso(today.addMonths(-2)) + crlf +
                  "Open balance 665.50")
                  .toStdString());

    // The same panel moves on to the next member, so the ten alerts of the first must give way to
    // these three.
    notice(p, "1002");
    EXPECT_EQ(alerts(p),
              lines({
                  "Unpaid invoice 50201|Workshop: governance of " + iso(today.addDays(-20)) +
                      crlf + "Balance due: 95.00|10|136||50201|update dbo.Invoice set BALANCE = "
                             "0 where INVOICE_NUM = 50201|SQL||0000",
                  "Phone +44 20 7946 0342|Phone number of Bob Okafor: +44 20 7946 0342|20|396||"
                  "+44 20 7946 0342||||0010",
                  "Note|Volunteered for the membership committee.|32767|270||Volunteered for the "
                  "membership committee.||||0000",
              }));

    notice(p, "1003");
    // No alerts at all: this member is paid up for four more months and owes nothing. The overview
    // text below must appear all the same, with the apostrophe in the surname intact.
    EXPECT_EQ(alerts(p), "");
    EXPECT_EQ(fixedTextLabel(p)->text().toStdString(),
              ("Carol O'Neill (Student)" + crlf + "Paid through " + iso(today.addMonths(4)) +
                  crlf + "Open balance 0.00")
                  .toStdString());
}

}  // namespace
}  // namespace paneltest
