#include "alerts/RuleRunner.h"

#include "ServiceDatabase.h"
#include "kiv/rules/AlertRun.h"
#include "platform/RuntimeError.h"
#include "platform/db/Engine.h"

namespace serve {

namespace {

QString stopText(StopSignal::Reason reason, int ruleTimeLimit) {
    switch (reason) {
        case StopSignal::Reason::ClientGone:
            return QStringLiteral("cancelled: the client closed the connection");
        case StopSignal::Reason::Deadline:
            return QStringLiteral("cancelled: the request ran past its time limit");
        case StopSignal::Reason::None:
            break;
    }
    return QStringLiteral("cancelled: the rule ran past PEVO.KIV.RuleTimeLimit (%1 s)")
        .arg(ruleTimeLimit);
}

// Where the run's failures go: into the answer, one entry per rule and message.
class AnswerReports : public kiv::RunReports {
  public:
    AlertAnswer* answer = nullptr;
    const StopSignal* stop = nullptr;
    int ruleTimeLimit = 0;
    // The rule list could not be read: the request fails as a whole.
    std::optional<plat::RuntimeError> readFailure;
    bool readingRules = false;

    void add(const QString& message) {
        for (RuleFailure& f : answer->failures)
            if (f.rule == rule_ && f.message == message) {
                ++f.count;
                return;
            }
        answer->failures.push_back({rule_, message, 1});
    }
    void failed(const QString&, int, const plat::RuntimeError& error) override {
        if (readingRules) {
            if (!readFailure) readFailure = error;
            return;
        }
        add(error.description());
    }
    void tooManyAlerts() override { answer->overflow = true; }
    void ruleStarted(const kiv::AlertRule* rule) override {
        rule_ = rule ? std::optional<int>(rule->lSeqn) : std::nullopt;
    }
    void ruleCancelled(const kiv::AlertRule&) override {
        add(stopText(stop->reason(), ruleTimeLimit));
    }

  private:
    std::optional<int> rule_;
};

// The rule runner's statements on the connection the run began with (a connection lost
// meanwhile is opened again by the next request, not within this run); failures go to the
// reports.
class ServiceQueries : public kiv::RuleDatabase {
  public:
    explicit ServiceQueries(AnswerReports& reports) : reports_(reports) {}
    plat::db::Connection* connection = nullptr;
    const StopSignal* stop = nullptr;
    bool binding = false;  // as the panel decides it, once per run

    void execute(const QString& sql) override { tryExecute(sql); }
    bool tryExecute(const QString& sql) override {
        try {
            connection->execute(sql);
            return true;
        } catch (const plat::RuntimeError& e) {
            reports_.failed({}, 0, e);
            return false;
        }
    }
    plat::db::RowSet fetch(const QString& sql) override {
        try {
            return query(sql);
        } catch (const plat::RuntimeError& e) {
            reports_.failed({}, 0, e);
            return {};
        }
    }
    plat::db::RowSet fetchRule(const QString& sql, bool& cancelled) override {
        return runRule(sql, nullptr, cancelled);
    }
    bool bindsRecordValues() override { return binding; }
    plat::db::RowSet fetchBoundRule(const QString& sql, const std::vector<QString>& values,
                                    bool& cancelled) override {
        return runRule(sql, &values, cancelled);
    }

  private:
    // A rule's statement, with its values bound when given; cancelled as the stop signal says.
    plat::db::RowSet runRule(const QString& sql, const std::vector<QString>* values,
                             bool& cancelled) {
        cancelled = stop->reason() != StopSignal::Reason::None;
        if (cancelled) return {};
        try {
            return values ? connection->executeBound(sql, *values) : query(sql);
        } catch (const plat::RuntimeError& e) {
            if (e.number() == plat::db::kOperationCancelled) {
                cancelled = true;
                return {};
            }
            reports_.failed({}, 0, e);
            return {};
        }
    }

    plat::db::RowSet query(const QString& sql) {
        plat::db::RowSet rs;
        rs.open(sql, *connection);
        return rs;
    }

    AnswerReports& reports_;
};

// The statement watch for one run: the stop signal cancels the running statement.
class RunWatch {
  public:
    RunWatch(plat::db::Connection& connection, const StopSignal& stop, int timeLimit)
        : connection_(connection) {
        connection_.setWatch(
            [&connection, &stop] {
                if (stop.reason() != StopSignal::Reason::None) connection.cancel();
            },
            timeLimit);
    }
    ~RunWatch() { connection_.setWatch({}, 0); }
    RunWatch(const RunWatch&) = delete;
    RunWatch& operator=(const RunWatch&) = delete;

  private:
    plat::db::Connection& connection_;
};

}  // namespace

struct RuleRunner::Parts {
    explicit Parts(ServiceDatabase& db) : database(db), queries(reports) {}
    ServiceDatabase& database;
    AnswerReports reports;
    ServiceQueries queries;
    kiv::AlertRun run{queries, reports};
    std::vector<kiv::AlertRule> rules;  // memory kept from one request to the next
};

RuleRunner::RuleRunner(ServiceDatabase& database) : parts_(std::make_unique<Parts>(database)) {}

RuleRunner::~RuleRunner() = default;

AlertAnswer RuleRunner::run(const QString& group, const QString& id, const QString& user,
                            const QString& url, const StopSignal& stop) {
    Parts& p = *parts_;
    AlertAnswer answer;
    answer.record = id;
    answer.group = group;
    // Opens (or opens again) the connection; a database out of reach fails the request.
    plat::db::Connection& connection = p.database.connection();
    const int timeLimit = p.database.ruleTimeLimit();
    p.reports.answer = &answer;
    p.reports.stop = &stop;
    p.reports.ruleTimeLimit = timeLimit;
    p.reports.readFailure.reset();
    p.queries.stop = &stop;
    p.queries.connection = &connection;
    // Record values bound as parameters where the panel binds them.
    p.queries.binding = connection.takesParameters() &&
                        kiv::AlertRun::bindingSwitchedOn(
                            p.database.systemParameter(kiv::AlertRun::kBindRecordValuesParameter));

    p.reports.readingRules = true;
    p.run.ReadAlertRules(p.rules, group);
    p.reports.readingRules = false;
    if (p.reports.readFailure) throw *p.reports.readFailure;
    {
        const RunWatch watch(connection, stop, timeLimit);
        p.run.RunAlertRules(p.rules, id, user, url);
    }
    p.run.SortAlerts();
    answer.alerts.reserve(static_cast<size_t>(p.run.alertCount()));
    for (int i = 0; i < p.run.alertCount(); ++i) answer.alerts.push_back(p.run.alert(i));
    p.reports.answer = nullptr;
    return answer;
}

}  // namespace serve
