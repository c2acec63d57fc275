// The embedded engine's statement watch: a tick can cancel a running statement or a wait for
// another connection's lock, and the time limit cancels as the user would.
#include <gtest/gtest.h>

#include <chrono>

#include "DbTestSupport.h"
#include "platform/RuntimeError.h"

using namespace plat::db;
using dbtest::scalar;

namespace {

const char* const kRunaway =
    "with recursive c(x) as (select 1 union all select x + 1 from c) select count(*) from c";

TEST(EmbeddedWatch, TickCancelsTheRunningStatement) {
    dbtest::TempDatabase db;
    auto c = db.connect();
    int ticks = 0;
    c->setWatch(
        [&] {
            if (++ticks == 2) c->cancel();
        },
        0);
    try {
        c->execute(QString::fromUtf8(kRunaway));
        FAIL() << "the statement was not cancelled";
    } catch (const plat::RuntimeError& e) {
        EXPECT_EQ(e.number(), kOperationCancelled);
    }
    EXPECT_EQ(ticks, 2);
    // The connection goes on; a cancel between statements stops nothing.
    c->cancel();
    EXPECT_EQ(scalar(*c, QStringLiteral("select 5")), "5");
}

// A statement waiting for another connection's lock is watched too: the tick goes on and a
// cancel ends the wait.
TEST(EmbeddedWatch, CancelEndsTheWaitForAnotherConnectionsLock) {
    dbtest::TempDatabase db;
    auto holder = db.connect();
    auto c = db.connect();
    holder->execute(QStringLiteral("create table L (v integer)"));
    holder->execute(QStringLiteral("begin tran"));
    holder->execute(QStringLiteral("insert into L values (1)"));
    int ticks = 0;
    c->setWatch(
        [&] {
            if (++ticks == 3) c->cancel();
        },
        0);
    try {
        c->execute(QStringLiteral("insert into L values (2)"));
        FAIL() << "the write did not wait for the lock";
    } catch (const plat::RuntimeError& e) {
        EXPECT_EQ(e.number(), kOperationCancelled) << e.description().toStdString();
    }
    EXPECT_EQ(ticks, 3);
    holder->execute(QStringLiteral("commit tran"));
    c->setWatch({}, 0);
    c->execute(QStringLiteral("insert into L values (3)"));
    EXPECT_EQ(scalar(*c, QStringLiteral("select group_concat(v) from L")), "1,3");
}

TEST(EmbeddedWatch, TimeLimitCancelsLikeTheUser) {
    dbtest::TempDatabase db;
    auto c = db.connect();
    c->setWatch({}, 1);
    const auto start = std::chrono::steady_clock::now();
    try {
        c->execute(QString::fromUtf8(kRunaway));
        FAIL() << "the statement ran past its limit";
    } catch (const plat::RuntimeError& e) {
        EXPECT_EQ(e.number(), kOperationCancelled);
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    c->setWatch({}, 0);
    EXPECT_EQ(scalar(*c, QStringLiteral("select 6")), "6");
}

}  // namespace
