#pragma once
// The host's session values that controls read through GetValue ("lvSession.CurrentId", ...).
#include <QMap>
#include <QString>

class SessionValues {
  public:
    static const QString kPassword;   // "lvSession.SQLUserPassword"
    static const QString kCurrentId;  // "lvSession.CurrentId"
    // The environment variable that may carry the SQL password.
    static constexpr const char* kPasswordVariable = "KIV_SQL_PASSWORD";

    // Starts with the host's own defaults (user, levels, version); the database login is empty.
    SessionValues();

    // Field names match without regard to letter case, as the host's do.
    QString get(const QString& field) const;
    void set(const QString& field, const QString& text);
    // "FIELD=TEXT"; false when there is no field name.
    bool assign(const QString& fieldEqualsText);
    // Takes the password from the environment when it is set there.
    void loadEnvironment();

    static bool isSecret(const QString& field);
    // The value as logs show it: secrets only as "(given)" or "(empty)".
    QString shown(const QString& field, const QString& value) const;

  private:
    QMap<QString, QString> values_;  // lower-case field name -> value
};
