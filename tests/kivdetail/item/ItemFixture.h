/*
 * Gives each item test a fresh item wired to a recording desktop and container, so a test fills
 * the item, clicks its elements and then reads what was recorded.
 */
#pragma once
// An item placed in a test container, shown on the offscreen screen, with the recording
// desktop installed.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

#include "TestContainer.h"
#include "kivdetail/item/ctlAlertDetail.h"
#include "platform/RecordingDesktopServices.h"

using Kind = plat::RecordingDesktopServices::Event::Kind;

class ItemFixture : public ::testing::Test {
  protected:
    // Members are built in this order and destroyed in reverse, so desktop and container exist for
    // the whole life of the item.
    plat::RecordingDesktopServices desktop;
    TestContainer container;
    kivdetail::ctlAlertDetail item;

    ItemFixture() {
        item.setContainer(&container);
        item.show();
    }

    template <class T = QWidget>
    T* element(const char* name) {
        // A missing element fails the test without stopping it, and the caller gets the null
        // pointer.
        T* w = item.findChild<T*>(name);
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    // A record of an alert with every field filled.
    static kivdetail::AlertOutput fullRecord() {
        // The automation flags keep their defaults, so PerformAutomation does nothing with this
        // record until a test sets them.
        kivdetail::AlertOutput r;
        r.lSeqn = 7;
        r.sEventType = "ID";
        r.sKeyValue = "1234";
        r.iRank = 3;
        r.iIcon = 12;
        r.sKeyword = "Unpaid";
        r.sDescription = "Invoice 77 is unpaid";
        r.sTooltipText = "Open invoices";
        r.sTitleText = "Invoice";
        r.sClipboardText = "INV-77";
        r.sClipboardDescription = "Copy the invoice number";
        r.sActionText = "notepad.exe";
        r.sActionDescription = "Open the editor";
        r.sActionType = "Launch";
        r.sLogText = "log";
        r.sImisUser = "SOMEONE";
        return r;
    }

    std::vector<Kind> kinds() const {
        std::vector<Kind> k;
        for (const auto& e : desktop.events()) k.push_back(e.kind);
        return k;
    }
};
