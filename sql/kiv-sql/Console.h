#pragma once
// kiv-sql typed at: prompts "N> " with the number of the line being typed in the current batch,
// runs the batch at a line "GO" ("GO N": N times), clears it at ":reset", and ends at the end
// of input (running what was typed), "exit" (the same) or ":quit"/"quit" (dropping it).
#include <QString>
#include <functional>
#include <optional>

#include "SqlTool.h"

class Console {
  public:
    // Reads one line after showing `prompt`; nothing at the end of input.
    using LineSource = std::function<std::optional<QString>(const QString& prompt)>;

    // With `stopOnError`, the first failing batch ends the session.
    Console(SqlTool& tool, LineSource source, bool stopOnError);
    Console(const Console&) = delete;
    Console& operator=(const Console&) = delete;

    // Reads and runs until the session ends; returns the exit status (1 when a failure ended
    // it, else 0).
    int run();

    // Lines from the terminal with line editing and a history of the session (the arrow keys
    // recall earlier lines), through libedit.
    static LineSource terminal();

  private:
    SqlTool& tool_;
    LineSource source_;
    bool stopOnError_;
};
