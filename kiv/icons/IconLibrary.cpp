#include "kiv/icons/IconLibrary.h"

#include <QByteArray>
#include <QResource>
#include <vector>

#include "kiv/icons/frmResources.h"

namespace {

// The icon set's manifest (number, key, package, version, name, licence; one header line), read
// once, and where each picture's line starts. A screen reader's name is asked for each picture
// a page shows, so only that line is taken apart, not the 680 of the file.
class Manifest {
  public:
    Manifest() {
        // Stored uncompressed, so the library's own bytes are read in place, neither copied
        // nor freed (a compressed manifest would be uncompressed here).
        const QResource resource(QStringLiteral(":/kiv/icons/MANIFEST.tsv"));
        if (!resource.isValid()) return;
        text_ = resource.uncompressedData();
        const QByteArray& text = text_;  // read only: raw data is never copied
        for (qsizetype at = text.indexOf('\n') + 1; at > 0 && at < text.size();) {
            const qsizetype end = lineEnd(at);
            int number = 0;
            qsizetype digit = at;
            for (; digit < end && text[digit] >= '0' && text[digit] <= '9'; ++digit)
                number = number * 10 + (text[digit] - '0');
            if (digit > at && digit < end && text[digit] == '\t' && number >= 1 &&
                number <= frmResources::kIconCount) {
                if (starts_.size() < static_cast<size_t>(number))
                    starts_.resize(static_cast<size_t>(number), -1);
                starts_[static_cast<size_t>(number - 1)] = at;
            }
            at = end + 1;
        }
    }

    // The name cell of picture `number`'s line: the last part of its path, without a remark in
    // brackets at its end, in words ("apps/help-browser (letter i ...)" gives "help browser").
    QString name(int number) const {
        if (number < 1 || static_cast<size_t>(number) > starts_.size()) return {};
        const qsizetype at = starts_[static_cast<size_t>(number - 1)];
        if (at < 0) return {};
        const qsizetype end = lineEnd(at);
        qsizetype from = at;  // the fifth cell: after the fourth tab
        for (int tab = 0; tab < 4; ++tab) {
            from = text_.indexOf('\t', from) + 1;
            if (from <= 0 || from > end) return {};
        }
        qsizetype to = text_.indexOf('\t', from);
        if (to < 0 || to > end) to = end;
        QString name = QString::fromUtf8(text_.constData() + from, to - from).trimmed();
        if (name.endsWith(QLatin1Char(')'))) {
            const qsizetype open = name.indexOf(QLatin1Char('('));
            if (open >= 0) name.truncate(open);
        }
        return name.section(QLatin1Char('/'), -1)
            .replace(QLatin1Char('-'), QLatin1Char(' '))
            .trimmed();
    }

  private:
    qsizetype lineEnd(qsizetype at) const {
        const qsizetype end = text_.indexOf('\n', at);
        return end < 0 ? text_.size() : end;
    }

    QByteArray text_;
    std::vector<qsizetype> starts_;  // by number - 1; -1 where the manifest has no line
};

}  // namespace

int IconLibrary::count() {
    return frmResources::instance().ilstIcons().count();
}

QPixmap IconLibrary::picture(int number) {
    return frmResources::instance().ilstIcons().picture(number);
}

QPixmap IconLibrary::picture(int number, qreal devicePixelRatio) {
    return frmResources::instance().ilstIcons().picture(number, devicePixelRatio);
}

QString IconLibrary::key(int number) {
    return frmResources::instance().ilstIcons().key(number);
}

QString IconLibrary::name(int number) {
    thread_local const Manifest manifest;
    return manifest.name(number);
}

QString IconLibrary::pictureFile(int number, bool twice) {
    if (number < 1 || number > frmResources::kIconCount) return {};
    const QString path = frmResources::iconPath(number);
    return twice ? ImageList::variantPath(path) : path;
}
