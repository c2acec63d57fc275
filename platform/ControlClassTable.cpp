/*
 * Creates controls by class identity, where the first entry that matches regardless of case wins,
 * and counts the living ones for canUnload.
 */
#include "ControlClassTable.h"

namespace plat {

ControlClassTable::ControlClassTable(std::vector<Entry> entries) : entries_(std::move(entries)) {}

QStringList ControlClassTable::classIds() const {
    QStringList ids;
    for (const Entry& e : entries_) ids << e.classId;
    return ids;
}

ActiveControl* ControlClassTable::create(const QString& classId, QWidget* parent) {
    for (const Entry& e : entries_) {
        if (e.classId.compare(classId, Qt::CaseInsensitive) != 0) continue;
        ActiveControl* control = e.create(parent);
        if (!control) return nullptr;
        ++live_;
        // The lambda keeps a pointer to this table, so the table must outlive the controls it
        // creates.
        QObject::connect(control, &QObject::destroyed, [this] { --live_; });
        return control;
    }
    return nullptr;
}

}  // namespace plat
