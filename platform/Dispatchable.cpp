/*
 * Each shorthand builds its own argument vector for the virtual invoke, so an element the callee
 * replaces there is gone when the call returns.
 */
#include "Dispatchable.h"

namespace plat {

Dispatchable::~Dispatchable() = default;

Value Dispatchable::call(const QString& name, std::initializer_list<Value> args) {
    std::vector<Value> a(args);
    return invoke(name, a, CallKind::Method);
}

Value Dispatchable::get(const QString& name) {
    std::vector<Value> a;
    return invoke(name, a, CallKind::PropertyGet);
}

void Dispatchable::put(const QString& name, const Value& value) {
    std::vector<Value> a{value};
    invoke(name, a, CallKind::PropertyPut);
}

}  // namespace plat
