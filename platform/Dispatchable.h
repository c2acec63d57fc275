#pragma once
// An object whose methods and properties can be called by name (late binding), as an item
// calls its container or a host calls a control. Names match without regard to case.
#include <QString>
#include <QStringList>
#include <functional>
#include <initializer_list>
#include <vector>

#include "PlatformExport.h"
#include "RuntimeError.h"
#include "Value.h"

namespace plat {

enum class CallKind { Method, PropertyGet, PropertyPut };

class PLATFORM_EXPORT Dispatchable {
  public:
    virtual ~Dispatchable();

    // Calls a method or reads/writes a property by name. Arguments are by reference: a callee
    // may change them. A name the object does not offer raises 438.
    virtual Value invoke(const QString& name, std::vector<Value>& args, CallKind kind) = 0;
    // Readable public properties, in interface order (dumps list them).
    virtual QStringList propertyNames() const { return {}; }

    Value call(const QString& name, std::initializer_list<Value> args = {});
    Value get(const QString& name);
    void put(const QString& name, const Value& value);
};

// A table of members for implementing Dispatchable::invoke without a chain of comparisons.
// A method called with no arguments as a property read, and a property read as a method with
// no arguments, both work, as with late binding on the original platform.
template <class T>
class DispatchTable {
  public:
    using Method = std::function<Value(T&, std::vector<Value>&)>;
    using Getter = std::function<Value(T&)>;
    using Setter = std::function<void(T&, const Value&)>;

    DispatchTable& method(const QString& name, Method m) {
        entries_.push_back({name, std::move(m), {}, {}});
        return *this;
    }
    DispatchTable& property(const QString& name, Getter get, Setter put = {}) {
        entries_.push_back({name, {}, std::move(get), std::move(put)});
        return *this;
    }
    DispatchTable& writeOnly(const QString& name, Setter put) {
        entries_.push_back({name, {}, {}, std::move(put)});
        return *this;
    }

    bool offers(const QString& name) const { return find(name) != nullptr; }

    Value invoke(T& self, const QString& name, std::vector<Value>& args, CallKind kind) const {
        const Entry* e = find(name);
        if (!e) throw RuntimeError::notSupported();
        if (e->method && kind != CallKind::PropertyPut) return e->method(self, args);
        if (kind == CallKind::PropertyPut) {
            if (!e->put || args.size() != 1) throw RuntimeError::notSupported();
            e->put(self, args[0]);
            return {};
        }
        if (!e->get || !args.empty()) throw RuntimeError::notSupported();
        return e->get(self);
    }

    QStringList readable() const {
        QStringList names;
        for (const Entry& e : entries_)
            if (e.get) names << e.name;
        return names;
    }

  private:
    struct Entry {
        QString name;
        Method method;
        Getter get;
        Setter put;
    };
    const Entry* find(const QString& name) const {
        for (const Entry& e : entries_)
            if (e.name.compare(name, Qt::CaseInsensitive) == 0) return &e;
        return nullptr;
    }
    std::vector<Entry> entries_;
};

}  // namespace plat
