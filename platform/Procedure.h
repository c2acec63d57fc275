#pragma once
// Runs a procedure's numbered statements (100, 110, 120, ...): a statement that fails is
// reported in the procedure's style and the procedure goes on with the next one, so a value
// the failed statement was to set keeps its previous value.
#include <QString>
#include <exception>
#include <functional>
#include <optional>

#include "PlatformExport.h"
#include "RuntimeError.h"

namespace plat {

class PLATFORM_EXPORT Procedure {
  public:
    enum class Style {
        Standard,   // description / "in NAME at line N" / "Source: SRC"
        NoSource,   // description / "in NAME at line N"
        MultiLine,  // description / "in NAME " / "Line N" / "Source SRC"
        Silent,     // ignore the error
        Raise,      // abandon the procedure: raise "<control> component failure" to the caller
    };
    using Handler = std::function<void(const RuntimeError& error, int line)>;

    // `qualifiedName` is library.module.procedure, e.g. "KIV.ctlKIV.RefreshAlerts"; its first
    // part is the library whose default caption the report shows.
    explicit Procedure(QString qualifiedName, Style style = Style::Standard);
    // A procedure with a wording of its own.
    Procedure(QString qualifiedName, Handler handler);

    // Runs statement `line`; returns whether it succeeded.
    template <class F>
    bool operator()(int line, F&& statement) {
        try {
            statement();
            return true;
        } catch (const RuntimeError& e) {
            fail(line, e);
        } catch (const std::exception& e) {
            fail(line, fromStd(e));
        }
        return false;
    }

    const QString& name() const { return name_; }
    QString library() const;
    // The last error and the line it failed at, if any statement failed.
    const std::optional<RuntimeError>& lastError() const { return lastError_; }
    int lastErrorLine() const { return lastLine_; }

    // The report texts, for procedures that show them themselves.
    static QString standardText(const RuntimeError& e, const QString& name, int line);
    static QString noSourceText(const RuntimeError& e, const QString& name, int line);
    static QString multiLineText(const RuntimeError& e, const QString& name, int line);

  private:
    void fail(int line, RuntimeError error);
    static RuntimeError fromStd(const std::exception& e);

    QString name_;
    Style style_ = Style::Standard;
    Handler handler_;
    std::optional<RuntimeError> lastError_;
    int lastLine_ = 0;
};

}  // namespace plat
