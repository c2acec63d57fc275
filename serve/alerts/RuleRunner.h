#pragma once
// Runs the rules of a rule group for one record on a worker's connection, through the
// panel's rule runner (kiv::AlertRun): the same rule selection, placeholder filling, output
// table, acceptance, limit and order. Failures and cancelled rules are collected into the
// answer instead of shown. Statements are cancelled when the request's stop signal says so
// (the client left or the deadline passed), or when one runs past PEVO.KIV.RuleTimeLimit;
// once the request is to stop, the rules not yet run are reported as cancelled without
// running. One runner per worker: the runner keeps its filled texts from one request to the
// next.
#include <memory>

#include "alerts/AlertAnswer.h"
#include "http/HttpMessage.h"

namespace serve {

class ServiceDatabase;

class RuleRunner {
  public:
    explicit RuleRunner(ServiceDatabase& database);
    ~RuleRunner();
    RuleRunner(const RuleRunner&) = delete;
    RuleRunner& operator=(const RuleRunner&) = delete;

    // The alerts of `group` for record `id`, with `user` for {user} and `url` for @url. Raises
    // the RuntimeError of a database that cannot be reached or whose rule list cannot be read.
    AlertAnswer run(const QString& group, const QString& id, const QString& user,
                    const QString& url, const StopSignal& stop);

  private:
    struct Parts;
    std::unique_ptr<Parts> parts_;
};

}  // namespace serve
