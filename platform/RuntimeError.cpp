/*
 * Builds error values from a number, a description and an optional source. The named factories
 * keep each standard number together with its text, so code that throws one need not repeat
 * either.
 */
#include "RuntimeError.h"

namespace plat {

RuntimeError::RuntimeError(long number, QString description, QString source)
    : number_(number), description_(std::move(description)), source_(std::move(source)) {
    // what() hands out a char pointer, so the converted text must live as long as the error does.
    // It is read from the member because the parameter was moved from.
    what_ = description_.toStdString();
}

void RuntimeError::setSource(const QString& source) {
    source_ = source;
}

RuntimeError RuntimeError::invalidProcedureCall() {
    return {5, QStringLiteral("Invalid procedure call or argument")};
}
RuntimeError RuntimeError::overflow() {
    return {6, QStringLiteral("Overflow")};
}
RuntimeError RuntimeError::typeMismatch() {
    return {13, QStringLiteral("Type mismatch")};
}
RuntimeError RuntimeError::objectNotSet() {
    return {91, QStringLiteral("Object variable or With block variable not set")};
}
RuntimeError RuntimeError::invalidUseOfNull() {
    return {94, QStringLiteral("Invalid use of Null")};
}
RuntimeError RuntimeError::cannotCreateObject() {
    return {429, QStringLiteral("ActiveX component can't create object")};
}
RuntimeError RuntimeError::notSupported() {
    return {438, QStringLiteral("Object doesn't support this property or method")};
}
RuntimeError RuntimeError::componentFailure(const QString& controlName, const QString& source) {
    // The number comes to -2147221504 + 100 = -2147221404.
    return {kComponentFailure, controlName + QStringLiteral(" component failure"), source};
}

}  // namespace plat
