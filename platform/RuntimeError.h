#pragma once
// The error value every procedure raises and reports: number, description and source,
// with the standard runtime errors the system meets.
#include <QString>
#include <exception>
#include <string>

#include "PlatformExport.h"

namespace plat {

class PLATFORM_EXPORT RuntimeError : public std::exception {
  public:
    // Base of object-defined error numbers (0x80040000 as a signed 32-bit value).
    static constexpr long kObjectErrorBase = -2147221504L;
    // The number every "component failure" raise uses: base plus 100.
    static constexpr long kComponentFailure = kObjectErrorBase + 100;

    RuntimeError(long number, QString description, QString source = {});

    long number() const { return number_; }
    const QString& description() const { return description_; }
    const QString& source() const { return source_; }
    void setSource(const QString& source);
    const char* what() const noexcept override { return what_.c_str(); }

    static RuntimeError invalidProcedureCall();  // 5
    static RuntimeError overflow();              // 6
    static RuntimeError typeMismatch();          // 13
    static RuntimeError objectNotSet();          // 91
    static RuntimeError invalidUseOfNull();      // 94
    static RuntimeError cannotCreateObject();    // 429
    static RuntimeError notSupported();          // 438
    // "<control> component failure" raised to a caller, with the procedure as source.
    static RuntimeError componentFailure(const QString& controlName, const QString& source);

  private:
    long number_;
    QString description_;
    QString source_;
    std::string what_;
};

}  // namespace plat
