/*
 * Serves picture files by number: a pattern over the path decides which file is meant, and its
 * bytes become the body.
 */
#include "icons/IconsRoute.h"

#include <QFile>
#include <QRegularExpression>

#include "kiv/icons/IconLibrary.h"

namespace serve {

namespace {

Response icon(const Request& request, Worker&) {
    static const QRegularExpression name(QStringLiteral("^/icons/([1-9][0-9]{0,3})(@2x)?\\.png$"));
    const QRegularExpressionMatch m = name.match(QString::fromStdString(request.path));
    const QString file = m.hasMatch()
                             ? IconLibrary::pictureFile(m.captured(1).toInt(), m.hasCaptured(2))
                             : QString();
    QFile picture(file);
    // A path that does not match and a file that cannot be opened get the same 404.
    if (file.isEmpty() || !picture.open(QIODevice::ReadOnly))
        return Response::error(404, QStringLiteral("no such icon"));
    Response r;
    r.contentType = "image/png";
    const QByteArray bytes = picture.readAll();
    r.body.assign(bytes.constData(), static_cast<size_t>(bytes.size()));
    r.headers.emplace_back("Cache-Control", "public, max-age=86400");
    return r;
}

}  // namespace

void IconsRoute::install(Router& router) {
    router.addPrefix("GET", "/icons/", icon);
}

}  // namespace serve
