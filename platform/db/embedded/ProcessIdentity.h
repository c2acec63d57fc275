#pragma once
// Which process holds a session: the machine, the process number and what tells this run of the
// process from a later process that got the same number (the boot and the start time). A
// session whose process is gone can then be told from one that is only idle.
#include <QString>

namespace plat::db::embedded {

struct ProcessIdentity {
    QString host;  // the machine's name
    long long pid = 0;
    QString start;  // boot and start time; empty where the system does not tell them

    // This process.
    static const ProcessIdentity& current();
    // Whether process `pid` of this machine runs and is the run that `start` names. True when
    // that cannot be known (no start recorded, or the system does not tell), so that nothing
    // is taken for dead on a guess.
    static bool isRunning(long long pid, const QString& start);
};

}  // namespace plat::db::embedded
