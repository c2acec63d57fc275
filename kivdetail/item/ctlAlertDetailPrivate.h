#pragma once
// The item's private state, shared by the files that do its jobs.
#include <QLabel>
#include <QPushButton>
#include <memory>

#include "DetailWindowHook.h"
#include "ItemDisplay.h"
#include "ctlAlertDetail.h"

namespace kivdetail {

struct ctlAlertDetail::Private {
    // Stored values: the alert's fields (sLogText unused) and the item's own visibility.
    AlertOutput record;
    bool visible = false;

    // Form elements (owned by the widget tree).
    QPushButton* cmdAction = nullptr;
    QPushButton* cmdClip = nullptr;
    QLabel* picAlert = nullptr;
    QLabel* lblKeyword = nullptr;
    // What the four elements show: every change to them goes through here.
    ItemDisplay display;

    // The hook on the item's own surface and keyword label; null while unhooked.
    std::unique_ptr<DetailWindowHook> hook;
};

}  // namespace kivdetail
