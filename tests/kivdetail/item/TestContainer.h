#pragma once
// A panel stand-in that an item calls back by name: it records DoActionSQL and answers
// FetchTaskCentreServerAlias from a table of server configurations.
#include <QMap>
#include <QString>
#include <functional>
#include <utility>
#include <vector>

#include "platform/Dispatchable.h"

class TestContainer : public plat::Dispatchable {
  public:
    // (member, argument) in call order.
    std::vector<std::pair<QString, QString>> calls;
    QMap<QString, QString> servers;
    bool offersDoActionSQL = true;
    // Runs inside each DoActionSQL call, as the panel's statement would.
    std::function<void()> whileRunningSQL;

    plat::Value invoke(const QString& name, std::vector<plat::Value>& args,
                       plat::CallKind) override {
        if (name.compare("DoActionSQL", Qt::CaseInsensitive) == 0 && offersDoActionSQL) {
            calls.emplace_back("DoActionSQL", args.at(0).toText());
            if (whileRunningSQL) whileRunningSQL();
            return {};
        }
        if (name.compare("FetchTaskCentreServerAlias", Qt::CaseInsensitive) == 0) {
            calls.emplace_back("FetchTaskCentreServerAlias", args.at(0).toText());
            return servers.value(args.at(0).toText());
        }
        throw plat::RuntimeError::notSupported();
    }
};
