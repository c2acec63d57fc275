#pragma once
// A sample association database (install scripts and the sample script) in a temporary folder,
// with a key file beside it, API clients made through kiv-serve itself, and rules added to it.
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <memory>

#include "ServeProcess.h"
#include "support/EmbeddedDatabase.h"

namespace test {

class SampleService {
  public:
    SampleService();

    EmbeddedDatabase& database() { return db_; }
    QString keyFile() const { return dir_.filePath(QStringLiteral("ticket.key")); }
    // "-S FILE --key-file KEY" and `more`.
    QStringList arguments(const QStringList& more = {}) const;
    // Makes a client through kiv-serve --add-client and returns its token.
    std::string addClient(const QString& name, const QString& groups);
    // Adds an enabled rule of type SQL to a rule group; returns its SEQN.
    int addRule(const QString& group, const QString& criteria);

  private:
    QTemporaryDir dir_;
    EmbeddedDatabase db_;
};

// The body of a reply as a JSON object (empty when it is not one).
QJsonObject json(const HttpReply& reply);

}  // namespace test
