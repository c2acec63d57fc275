/*
 * Guards the open and closed states of one connection and passes openings and statements on to the
 * shared FakeDatabase. The object registers itself there for its whole life, and the database sets
 * its open flag from outside.
 */
#include "support/FakeConnection.h"

#include "platform/RuntimeError.h"
#include "support/FakeDatabase.h"

namespace test {

FakeConnection::FakeConnection(std::shared_ptr<FakeDatabase> database)
    : database_(std::move(database)) {
    database_->attach(this);
}

FakeConnection::~FakeConnection() {
    // The database keeps plain pointers and loseConnection writes through them, so this one must
    // be gone before the object is.
    database_->detach(this);
}

void FakeConnection::open(const QString& connectionString) {
    if (open_)
        throw plat::RuntimeError(
            3705, QStringLiteral("Operation is not allowed when the object is open."));
    clearErrors();
    // The flag open_ is set by FakeDatabase::open on success, so a refused opening leaves the
    // connection closed.
    database_->open(*this, connectionString);
}

void FakeConnection::close() {
    if (!open_)
        throw plat::RuntimeError(
            3704, QStringLiteral("Operation is not allowed when the object is closed."));
    open_ = false;
}

plat::db::ObjectState FakeConnection::state() const {
    if (!open_) return plat::db::ObjectState::Closed;
    return database_->stateOverride().value_or(plat::db::ObjectState::Open);
}

plat::db::RowSet FakeConnection::execute(const QString& sql, plat::db::CommandOptions options) {
    if (!open_)
        throw plat::RuntimeError(3709,
                                 QStringLiteral("The connection cannot be used to perform this "
                                                "operation. It is either closed or invalid in "
                                                "this context."));
    return database_->execute(sql, options);
}

}  // namespace test
