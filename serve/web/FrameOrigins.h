#pragma once
// The sites allowed to show the web panel in a frame (the setting --allowed-origins), and the
// headers that carry them to the browser.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

namespace serve {

// An origin as a browser names it, "scheme://host[:port]" in lower case, from a setting's text;
// nothing for anything else: another scheme than http or https, a path, query, fragment, user
// name, or a wildcard.
std::optional<QString> normalisedOrigin(const QString& text);

class FrameOrigins {
  public:
    // The origins of a comma-separated list; raises std::invalid_argument naming the first one
    // that is not an origin. An empty list allows no site.
    static FrameOrigins parse(const QString& commaSeparated);

    const QStringList& origins() const { return origins_; }

    // The Content-Security-Policy of the panel's page: its script, style, pictures and API
    // calls from the service only, and frame-ancestors exactly the allowed origins ('none'
    // when there are none).
    QByteArray contentSecurityPolicy() const;

  private:
    QStringList origins_;
};

}  // namespace serve
