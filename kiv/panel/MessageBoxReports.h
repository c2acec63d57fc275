#pragma once
// The panel's reports of a rule run: the standard error report and the limit warning in message
// boxes. Within a run, a failure that happens again (same rule, same statement, same error) is
// shown once, at the end of the run, with the number of times it happened.
#include <QString>
#include <cstdint>
#include <vector>

#include "kiv/KIVExport.h"
#include "kiv/rules/RunReports.h"

namespace kiv {

class KIV_EXPORT MessageBoxReports : public RunReports {
  public:
    MessageBoxReports();
    ~MessageBoxReports() override;
    void failed(const QString& procedure, int line, const plat::RuntimeError& error) override;
    void tooManyAlerts() override;
    void runStarted() override;
    void runFinished() override;
    void ruleStarted(const AlertRule* rule) override;
    void ruleCancelled(const AlertRule& rule) override;

    // The box of a rule cancelled before it ended.
    static QString cancelledText(const AlertRule& rule);

  private:
    struct Held;
    std::vector<Held> held_;
    bool holding_ = false;
    std::int32_t rule_ = 0;  // SEQN of the running rule; 0 outside rules
};

}  // namespace kiv
