#pragma once
// A connection object of the FakeDatabase test double: holds its own open/closed state and
// hands openings and statements to the fake server it was made for.
#include <memory>

#include "platform/db/Connection.h"

namespace test {

class FakeDatabase;

class FakeConnection : public plat::db::Connection {
  public:
    explicit FakeConnection(std::shared_ptr<FakeDatabase> database);
    ~FakeConnection() override;

    void open(const QString& connectionString) override;
    void close() override;
    plat::db::ObjectState state() const override;
    plat::db::RowSet execute(
        const QString& sql,
        plat::db::CommandOptions options = plat::db::CommandOptions::Unspecified) override;

    // Used by FakeDatabase.
    void setOpen(bool open) { open_ = open; }
    void setMessages(std::vector<plat::db::DriverMessage> messages) {
        errors_ = std::move(messages);
    }

  private:
    std::shared_ptr<FakeDatabase> database_;
    bool open_ = false;
};

}  // namespace test
