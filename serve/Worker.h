#pragma once
// One worker thread's own things: its database connection and the rule runner on it. Made and
// destroyed on the worker's thread (see WorkerPool).
#include <memory>

#include "Service.h"
#include "ServiceDatabase.h"
#include "alerts/RuleRunner.h"

namespace serve {

class Worker {
  public:
    explicit Worker(const Service& service);
    ~Worker();
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    const Service& service() const { return service_; }
    ServiceDatabase& database() { return database_; }
    RuleRunner& rules() { return rules_; }

    // The answer to a request: its route's, or 503 when the database cannot be reached, or 500
    // for a failure nobody expected (with nothing of it in the answer).
    Response answer(const Request& request);

  private:
    const Service& service_;
    ServiceDatabase database_;
    RuleRunner rules_;
};

}  // namespace serve
