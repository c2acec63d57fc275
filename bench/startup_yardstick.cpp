// The yardstick of bench/startup_bench.sh: by hand, the work the panel's first page needs. It
// opens the same database file through the SQLite C API, runs the statements the panel's start
// runs (the same texts, as the embedded engine hands them to SQLite, listed in a file one a
// line), binds the record, the user and a process ID where the engine binds them, reads every value
// as text, orders the alerts by rank and draws the first page into a picture of the panel's size:
// the alerts' labels with their icons and buttons, the Refresh button, the position text and the
// overview text, in the panel's fonts, then writes the picture as kiv-host writes its screenshot.
//
//   startup_yardstick STATEMENTS DATABASE RECORD USER PICTURE
#include <sqlite3.h>

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionToolButton>
#include <algorithm>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

struct Alert {
    int rank = 0;
    int icon = 0;
    QString keyword;
};

QFont arial(double points, bool bold = false) {
    QFont f(QStringLiteral("Arial"));
    f.setPointSizeF(points);
    f.setBold(bold);
    return f;
}

void drawButton(QPainter& p, const QRect& rect, const QString& text, const QFont& font,
                const QColor& back) {
    QStyleOptionButton option;
    option.rect = rect;
    option.text = text;
    option.state = QStyle::State_Enabled | QStyle::State_Raised;
    option.palette.setColor(QPalette::Button, back);
    option.fontMetrics = QFontMetrics(font);
    p.setFont(font);
    p.fillRect(rect, back);
    QApplication::style()->drawControl(QStyle::CE_PushButton, &option, &p);
}

// The engine's T-SQL operators the statements call, by hand: `+` adds numbers and joins texts;
// a conversion to a character type gives the value as text.
void add(sqlite3_context* ctx, int, sqlite3_value** v) {
    const int a = sqlite3_value_numeric_type(v[0]), b = sqlite3_value_numeric_type(v[1]);
    if (a == SQLITE_NULL || b == SQLITE_NULL) {
        sqlite3_result_null(ctx);
    } else if ((a == SQLITE_INTEGER || a == SQLITE_FLOAT) &&
               (b == SQLITE_INTEGER || b == SQLITE_FLOAT) &&
               sqlite3_value_type(v[0]) != SQLITE_TEXT) {
        sqlite3_result_double(ctx, sqlite3_value_double(v[0]) + sqlite3_value_double(v[1]));
    } else {
        std::string joined(reinterpret_cast<const char*>(sqlite3_value_text(v[0])));
        joined += reinterpret_cast<const char*>(sqlite3_value_text(v[1]));
        sqlite3_result_text(ctx, joined.data(), static_cast<int>(joined.size()), SQLITE_TRANSIENT);
    }
}

// cast(value as type) and convert(type, value [, style]).
void castText(sqlite3_context* ctx, int, sqlite3_value** v) {
    sqlite3_result_value(ctx, v[0]);
}
void convertText(sqlite3_context* ctx, int, sqlite3_value** v) {
    sqlite3_result_value(ctx, v[1]);
}

// getdate() and dateadd(part, n, date), to the day.
void now(sqlite3_context* ctx, int, sqlite3_value**) {
    const std::string text =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
    sqlite3_result_text(ctx, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}
void dateAdd(sqlite3_context* ctx, int, sqlite3_value** v) {
    const QDateTime at = QDateTime::fromString(
        QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(v[2]))).left(19),
        QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const std::string text = at.addDays(sqlite3_value_int(v[1]))
                                 .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                                 .toStdString();
    sqlite3_result_text(ctx, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 6) return 2;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QFile list(QString::fromLocal8Bit(argv[1]));
    if (!list.open(QIODevice::ReadOnly)) return 2;
    const std::string record = argv[3], user = argv[4];

    sqlite3* db = nullptr;
    if (sqlite3_open_v2(argv[2], &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) return 1;
    sqlite3_db_config(db, SQLITE_DBCONFIG_MAINDBNAME, "dbo");
    sqlite3_create_function(db, "kiv_add", 2, SQLITE_UTF8, nullptr, add, nullptr, nullptr);
    sqlite3_create_function(db, "getdate", 0, SQLITE_UTF8, nullptr, now, nullptr, nullptr);
    sqlite3_create_function(db, "dateadd", 3, SQLITE_UTF8, nullptr, dateAdd, nullptr, nullptr);
    sqlite3_create_function(db, "kiv_cast", 2, SQLITE_UTF8, nullptr, castText, nullptr, nullptr);
    for (int n = 2; n <= 3; ++n)
        sqlite3_create_function(db, "kiv_convert", n, SQLITE_UTF8, nullptr, convertText, nullptr,
                                nullptr);
    std::vector<Alert> alerts;
    QString overview;
    constexpr long long spid = 51;
    bool overviewNext = false;  // the overview procedure's select follows its look-up
    while (!list.atEnd()) {
        const QByteArray sql = list.readLine().trimmed();
        const bool isOverview = overviewNext;
        overviewNext = sql.startsWith("select definition from kivsys_procedures");
        if (sql.isEmpty()) continue;
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql.constData(), static_cast<int>(sql.size()), &st, nullptr) !=
            SQLITE_OK) {
            std::fprintf(stderr, "yardstick: %s\n", sqlite3_errmsg(db));
            continue;
        }
        // The engine's parameters: the values bound in place of "?" markers (the record, and
        // the user second), and the connection's process ID.
        for (int p = 1; p <= sqlite3_bind_parameter_count(st); ++p) {
            const char* name = sqlite3_bind_parameter_name(st, p);
            const std::string_view n = name ? name : "";
            if (n.starts_with("@kivsys_marker")) {
                const std::string& v = n == "@kivsys_marker2" ? user : record;
                sqlite3_bind_text(st, p, v.data(), static_cast<int>(v.size()), SQLITE_STATIC);
            } else if (n == ":kivsys_spid") {
                sqlite3_bind_int64(st, p, spid);
            } else if (n.starts_with("@")) {  // a procedure's parameters: the record, the user
                const std::string& v = n == "@id" ? record : user;
                sqlite3_bind_text(st, p, v.data(), static_cast<int>(v.size()), SQLITE_STATIC);
            } else if (overviewNext) {  // the look-up of the overview procedure
                sqlite3_bind_text(st, p, "pkiv_calculate_fixed_text", -1, SQLITE_STATIC);
            } else {  // the engine's own statements on the session's rows
                sqlite3_bind_int64(st, p, spid);
            }
        }
        while (sqlite3_step(st) == SQLITE_ROW) {
            Alert a;
            bool alert = false;
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                const QString name = QString::fromUtf8(sqlite3_column_name(st, c)).toUpper();
                const QString value =
                    QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)),
                                      sqlite3_column_bytes(st, c));
                if (name == QLatin1String("KEYWORD")) {
                    a.keyword = value;
                    alert = true;
                } else if (name == QLatin1String("RANK")) {
                    a.rank = value.toInt();
                } else if (name == QLatin1String("ICON")) {
                    a.icon = value.toInt();
                } else if (c == 0 && isOverview) {
                    overview = value.trimmed();
                }
            }
            if (alert) alerts.push_back(a);
        }
        sqlite3_finalize(st);
    }
    sqlite3_close_v2(db);
    for (Alert& a : alerts)
        if (a.rank == 0) a.rank = 32767;
    std::stable_sort(alerts.begin(), alerts.end(),
                     [](const Alert& a, const Alert& b) { return a.rank < b.rank; });

    // The page as the panel lays it out: items 41 pixels high, each with its two buttons, the
    // icon and the keyword; under them the Refresh button, the position text and the overview.
    // Opaque, as the panel's grab is: the picture is written without an alpha channel.
    QImage picture(148, 304, QImage::Format_RGB32);
    picture.fill(QColor(0xFF, 0xFF, 0xF8));
    QPainter p(&picture);
    const QColor white(Qt::white), light = QApplication::palette().color(QPalette::Light);
    const QFont label = arial(8.25), bang = arial(9, true), clip = arial(9);
    const int shown = std::min<int>(static_cast<int>(alerts.size()), 5);
    for (int i = 0; i < shown; ++i) {
        const int top = 40 * i;
        p.fillRect(QRect(0, top, 141, 41), white);
        drawButton(p, QRect(0, top, 17, 21), QStringLiteral("!"), bang, light);
        drawButton(p, QRect(0, top + 20, 17, 21), QStringLiteral("C"), clip, light);
        const QPixmap icon(QStringLiteral(":/kiv/icons/png/%1.png")
                               .arg(alerts[static_cast<size_t>(i)].icon, 4, 10, QChar('0')));
        p.drawPixmap(20, top + 4, icon);
        p.setFont(label);
        p.setPen(Qt::black);
        p.drawText(QRect(56, top, 85, 41), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                   alerts[static_cast<size_t>(i)].keyword);
    }
    drawButton(p, QRect(0, 212, 49, 25), QStringLiteral("Refresh"), label,
               QColor(0xF8, 0xFF, 0xFF));
    // The arrows that page through the alerts: the user pages with them from the first page.
    for (const auto& [rect, arrow] : {std::pair{QRect(52, 212, 20, 12), Qt::UpArrow},
                                      std::pair{QRect(52, 224, 20, 13), Qt::DownArrow}}) {
        QStyleOptionToolButton option;
        option.rect = rect;
        option.arrowType = arrow;
        option.features = QStyleOptionToolButton::Arrow;
        option.toolButtonStyle = Qt::ToolButtonIconOnly;
        option.subControls = QStyle::SC_ToolButton;
        option.state = QStyle::State_Enabled | QStyle::State_Raised;
        QApplication::style()->drawComplexControl(QStyle::CC_ToolButton, &option, &p);
    }
    p.setFont(label);
    p.drawText(QRect(76, 216, 53, 17), Qt::AlignLeft,
               QStringLiteral("%1 of %2").arg(shown ? 1 : 0).arg(alerts.size()));
    p.drawRect(QRect(2, 240, 143, 60));
    p.drawText(QRect(4, 242, 140, 57), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, overview);
    p.end();
    return picture.save(QString::fromLocal8Bit(argv[5]), "PNG") ? 0 : 1;
}
