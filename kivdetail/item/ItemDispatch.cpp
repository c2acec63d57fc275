// The item's members by name: the methods, then the properties in the order of the item's
// interface, built from the field table.
#include <algorithm>

#include "AlertFields.h"
#include "ctlAlertDetail.h"

namespace kivdetail {

using plat::CallKind;
using plat::RuntimeError;
using plat::Value;

namespace {

// Places in the item's interface of the two properties that are no fields of the record.
constexpr int kVisibleAt = 2;
constexpr int kKIVImageAt = 3;
static_assert(std::none_of(kAlertFields.begin(), kAlertFields.end(),
                           [](const AlertField& f) {
                               return f.item.position == kVisibleAt ||
                                      f.item.position == kKIVImageAt;
                           }),
              "each place in the item's interface holds one member");

const plat::DispatchTable<ctlAlertDetail>& dispatchTable() {
    using T = ctlAlertDetail;
    using Args = std::vector<Value>;
    static const plat::DispatchTable<T> table = [] {
        plat::DispatchTable<T> t;
        t.method(QStringLiteral("ClearAll"),
                 [](T& c, Args&) {
                     c.ClearAll();
                     return Value();
                 })
            .method(QStringLiteral("SetAll"),
                    // By name the record arrives as its fields in their order; missing trailing
                    // fields keep their defaults, as do NULL numbers and flags.
                    [](T& c, Args& a) {
                        if (a.size() > kAlertFields.size())
                            throw RuntimeError::invalidProcedureCall();
                        AlertOutput r;
                        for (size_t i = 0; i < a.size(); ++i) {
                            const AlertField& f = kAlertFields[i];
                            if (f.type == FieldType::Text)
                                f.assign(r, Value(a[i].textOrEmpty()));
                            else if (!a[i].isNull())
                                f.assign(r, a[i]);
                        }
                        c.SetAll(r);
                        return Value();
                    })
            .method(QStringLiteral("PerformAutomation"), [](T& c, Args&) {
                c.PerformAutomation();
                return Value();
            });
        // The properties in the order of the item's interface.
        int last = kKIVImageAt;
        for (const AlertField& f : kAlertFields) last = std::max(last, f.item.position);
        for (int at = 1; at <= last; ++at) {
            if (at == kVisibleAt) {
                t.property(
                    QStringLiteral("Visible"), [](T& c) { return Value(c.Visible()); },
                    [](T& c, const Value& v) { c.setItemVisible(v.toBool()); });
            } else if (at == kKIVImageAt) {
                t.writeOnly(QStringLiteral("KIVImage"),
                            // A picture cannot travel as a value; Nothing clears the icon box.
                            [](T& c, const Value& v) {
                                if (!v.isNull() && v.toObject() != nullptr)
                                    throw RuntimeError::typeMismatch();
                                c.setKIVImage(QPixmap());
                            });
            }
            for (const AlertField& f : kAlertFields) {
                if (f.item.position != at) continue;
                const QString name(f.property);
                auto put = [&f](T& c, const Value& v) { f.put(c, v); };
                if (f.item.readable)
                    t.property(
                        name, [&f](T& c) { return f.read(c.values()); }, put);
                else
                    t.writeOnly(name, put);
            }
        }
        t.method(QStringLiteral("Test"), [](T& c, Args&) { return Value(c.Test()); });
        return t;
    }();
    return table;
}

}  // namespace

Value ctlAlertDetail::invoke(const QString& name, std::vector<Value>& args, CallKind kind) {
    return dispatchTable().invoke(*this, name, args, kind);
}

QStringList ctlAlertDetail::propertyNames() const {
    return dispatchTable().readable();
}

}  // namespace kivdetail
