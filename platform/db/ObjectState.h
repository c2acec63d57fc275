#pragma once
// Connection states as the data access tests them; "open and executing" is not "open".

namespace plat::db {

enum class ObjectState { Closed = 0, Open = 1, OpenExecuting = 5 };
enum class CommandOptions { Unspecified, Text };

}  // namespace plat::db
