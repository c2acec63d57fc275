/*
 * Runs numbered statements through a Procedure and checks what becomes of one that throws a
 * RuntimeError. The call operator takes a line number and a callable, and the style given to the
 * constructor decides whether a failure ends in a message box, in silence or in a new error for
 * the caller. The Procedure tests build a RecordingDesktopServices first, because it is the
 * current desktop while it lives and keeps the boxes for inspection. The last test checks the
 * numbers and texts of the standard errors on their own.
 */
#include "platform/Procedure.h"

#include <gtest/gtest.h>

#include "platform/RecordingDesktopServices.h"
#include "platform/Value.h"

using plat::Procedure;
using plat::RuntimeError;

namespace {

struct WordingCase {
    Procedure::Style style;
    const char* expected;  // null: no box
};

class ProcedureWording : public ::testing::TestWithParam<WordingCase> {};

TEST_P(ProcedureWording, ReportsFailedStatementInItsStyle) {
    plat::RecordingDesktopServices desktop;
    Procedure proc("KIV.ctlKIV.RefreshAlerts", GetParam().style);
    proc(100, [] {});
    proc(110, [] { throw RuntimeError(13, "Type mismatch", "KIV"); });
    // Silent must leave no event of any kind, which is stricter than finding no message box.
    if (!GetParam().expected) {
        EXPECT_TRUE(desktop.events().empty());
        return;
    }
    ASSERT_EQ(desktop.messageBoxes().size(), 1u);
    const auto box = desktop.messageBoxes()[0];
    EXPECT_EQ(box.text, QString::fromUtf8(GetParam().expected));
    EXPECT_EQ(box.title, "KIV");
    EXPECT_EQ(box.buttons, plat::MsgButtons::OK);
    EXPECT_EQ(box.icon, plat::MsgIcon::None);
}

INSTANTIATE_TEST_SUITE_P(
    Styles, ProcedureWording,
    ::testing::Values(
        WordingCase{Procedure::Style::Standard,
                    "Type mismatch\r\nin KIV.ctlKIV.RefreshAlerts at line 110\r\nSource: KIV"},
        WordingCase{Procedure::Style::NoSource,
                    "Type mismatch\r\nin KIV.ctlKIV.RefreshAlerts at line 110"},
        WordingCase{Procedure::Style::MultiLine,
                    "Type mismatch\r\nin KIV.ctlKIV.RefreshAlerts \r\nLine 110\r\nSource KIV"},
        WordingCase{Procedure::Style::Silent, nullptr}));

TEST(Procedure, GoesOnAfterAFailureAndKeepsThePreviousValue) {
    plat::RecordingDesktopServices desktop;
    Procedure proc("KIVDetail.ctlAlertDetail.Icon");
    int value = 7;
    int after = 0;
    // The conversion throws before the assignment happens, so value stays 7. The failure ends this
    // statement but not the ones that follow it.
    proc(100, [&] { value = plat::Value("abc").toInt16(); });
    proc(110, [&] { after = 1; });
    EXPECT_EQ(value, 7);
    EXPECT_EQ(after, 1);
    ASSERT_EQ(desktop.messageBoxes().size(), 1u);
    // A runtime error carries the library as its source; the default caption is the library.
    EXPECT_EQ(desktop.messageBoxes()[0].text,
              "Type mismatch\r\nin KIVDetail.ctlAlertDetail.Icon at line 100\r\nSource: KIVDetail");
    EXPECT_EQ(desktop.messageBoxes()[0].title, "KIVDetail");
    EXPECT_EQ(proc.lastErrorLine(), 100);
}

TEST(Procedure, RaiseStyleAbandonsWithComponentFailure) {
    plat::RecordingDesktopServices desktop;
    Procedure proc("KIV.ctlEditKIV.PopulateGrid", Procedure::Style::Raise);
    bool ranAfter = false;
    try {
        proc(100, [] { throw RuntimeError::overflow(); });
        ranAfter = true;
        FAIL() << "expected a raise";
    } catch (const RuntimeError& e) {
        // The overflow's own number 6 and text do not reach the caller: the number is replaced,
        // the description takes the middle part of the dotted name, and the source is the whole
        // name.
        EXPECT_EQ(e.number(), -2147221404L);
        EXPECT_EQ(e.description(), "ctlEditKIV component failure");
        EXPECT_EQ(e.source(), "KIV.ctlEditKIV.PopulateGrid");
    }
    EXPECT_FALSE(ranAfter);
    EXPECT_TRUE(desktop.events().empty());
}

TEST(RuntimeError, StandardNumbersAndDescriptions) {
    const std::pair<RuntimeError, std::pair<long, const char*>> cases[] = {
        {RuntimeError::invalidProcedureCall(), {5, "Invalid procedure call or argument"}},
        {RuntimeError::overflow(), {6, "Overflow"}},
        {RuntimeError::typeMismatch(), {13, "Type mismatch"}},
        {RuntimeError::objectNotSet(), {91, "Object variable or With block variable not set"}},
        {RuntimeError::invalidUseOfNull(), {94, "Invalid use of Null"}},
        {RuntimeError::cannotCreateObject(), {429, "ActiveX component can't create object"}},
        {RuntimeError::notSupported(), {438, "Object doesn't support this property or method"}},
    };
    for (const auto& [error, expected] : cases) {
        EXPECT_EQ(error.number(), expected.first);
        EXPECT_EQ(error.description(), expected.second);
    }
}

}  // namespace
