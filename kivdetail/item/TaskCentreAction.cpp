/*
 * Queues a TaskCentre task in numbered steps that each build on the one before. DoActionTaskCentre
 * splits the action text, asks the container for the server's configuration, logs on, opens the
 * task, fills its variables and queues it. The first step that fails ends the run with false, and
 * its message carries the step's number. NextParam does the splitting for both the action text and
 * the configuration, and SetTCVar finds and fills one variable at a time.
 */
#include "TaskCentreAction.h"

#include <cstdint>
#include <memory>
#include <vector>

#include "ItemModule.h"
#include "platform/ActiveControl.h"
#include "platform/AutomationRegistry.h"
#include "platform/DesktopServices.h"
#include "platform/Procedure.h"
#include "platform/SecretMask.h"

namespace kivdetail {

using plat::CallKind;
using plat::Procedure;
using plat::RuntimeError;
using plat::Value;

namespace {

const QString kTaskCentreProgId = QStringLiteral("Iwcltcp.TCAPI");

}  // namespace

bool DoActionTaskCentre(const plat::ActiveControl& item, const QString& sActionText,
                        const QString& sKeyValue, const QString& sImisUser) {
    // Empty until step 130 reads the configuration; fromServer captures it by reference, so the
    // calls from step 160 on are masked with the value read.
    QString sPassword;
    Procedure proc(procName("DoActionTaskCentre"), [&](const RuntimeError& e, int line) {
        // Rebuilt without its source, so the box is worded from the description, this procedure's
        // name and the step's line.
        plat::showMessage(kLibrary,
                          Procedure::noSourceText(RuntimeError(e.number(), e.description(), {}),
                                                  procName("DoActionTaskCentre"), line));
    });
    // Thrown inside a step, so these messages take the same way through the handler above as other
    // runtime errors.
    auto fail = [](const QString& message) { throw RuntimeError(0, message); };
    // A call to the TaskCentre server: whatever its error says, the server password is never
    // shown (the item's own messages are left as they are).
    auto fromServer = [&](auto&& call) {
        try {
            return call();
        } catch (const RuntimeError& e) {
            throw RuntimeError(e.number(), plat::SecretMask::hide(e.description(), sPassword),
                               plat::SecretMask::hide(e.source(), sPassword));
        }
    };
    const QChar dq = QLatin1Char('"');

    QString sWork, sAlias, sTaskId, sParam1, sParam2, sConfig, sServer, sUser;
    std::int16_t iTaskId = 0;
    // Declared from the outermost object inwards: an early return destroys them in reverse, which
    // is the release order of step 210 too.
    std::shared_ptr<plat::Dispatchable> api, session, task, variables;

    if (!proc(100, [&] {
            // A copy, since NextParam removes what it returns: "SRV;12;A" gives alias SRV, task
            // 12, first parameter A and an empty second one.
            sWork = sActionText;
            sAlias = NextParam(sWork);
            sTaskId = NextParam(sWork);
            sParam1 = NextParam(sWork);
            sParam2 = NextParam(sWork);
        }))
        return false;
    if (!proc(110, [&] {
            bool numeric = true;
            try {
                // Tried as a number first only to word the failure with the text as written; the
                // value used comes from toInt16 below.
                Value(sTaskId).toDouble();
            } catch (const RuntimeError&) {
                numeric = false;
            }
            if (!numeric)
                fail(QStringLiteral("Unable to convert TaskID value ") + dq + sTaskId + dq +
                     QStringLiteral(" to a number."));
            iTaskId = Value(sTaskId).toInt16();
        }))
        return false;
    if (!proc(120, [&] {
            std::vector<Value> args{Value(sAlias)};
            sConfig =
                item.requireContainer()
                    .invoke(QStringLiteral("FetchTaskCentreServerAlias"), args, CallKind::Method)
                    .textOrEmpty();
        }))
        return false;
    if (!proc(130, [&] {
            // Checked before NextParam starts taking the server, user and password off the front,
            // in that order.
            if (sConfig.isEmpty())
                fail(QStringLiteral("Unknown TaskCentre server alias ") + dq + sAlias + dq +
                     QStringLiteral(" in General Lookup/Validation Table KIV_TASKCENTRE_SERVERS"));
            sServer = NextParam(sConfig);
            sUser = NextParam(sConfig);
            sPassword = NextParam(sConfig);
        }))
        return false;
    if (!proc(140, [&] {
            // A trial creation, so that a client that cannot be created is reported as an
            // installation matter and not by the creation error of step 150.
            if (!TaskCentreInstalled())
                fail(QStringLiteral(
                    "Unable to invoke TaskCentre.  Is it installed on this workstation?"));
        }))
        return false;
    if (!proc(150, [&] { api = plat::AutomationRegistry::create(kTaskCentreProgId); }))
        return false;
    if (!proc(160, [&] {
            std::vector<Value> args{Value(1), Value(sServer), Value(sUser), Value(sPassword)};
            session = fromServer([&] {
                          return api->invoke(QStringLiteral("Logon"), args, CallKind::Method);
                      }).toObject();
            if (!session)
                fail(QStringLiteral(
                    "Unable to establish TaskCentre session.  Check Server, User, Password "
                    "params."));
        }))
        return false;
    if (!proc(170, [&] {
            std::vector<Value> args{Value(static_cast<std::int32_t>(iTaskId))};
            task =
                fromServer([&] {
                    return session->invoke(QStringLiteral("OpenTaskItem"), args, CallKind::Method);
                }).toObject();
            if (!task)
                fail(QStringLiteral("TaskID ") + dq + sTaskId + dq +
                     QStringLiteral(" does not exist or access denied."));
        }))
        return false;
    if (!proc(180, [&] {
            variables =
                fromServer([&] { return task->get(QStringLiteral("Variables")); }).toObject();
            if (!variables)
                fail(QStringLiteral("Unable to access variables collection in TaskCentre API."));
        }))
        return false;
    if (!proc(190, [&] {
            // Set before the task is queued, so that it is queued with them; a variable the task
            // does not offer is passed over by SetTCVar without an error.
            SetTCVar(*variables, QStringLiteral("ID_FROM_KIV"), sKeyValue);
            SetTCVar(*variables, QStringLiteral("USER_FROM_KIV"), sImisUser);
            SetTCVar(*variables, QStringLiteral("PARAM1_FROM_KIV"), sParam1);
            SetTCVar(*variables, QStringLiteral("PARAM2_FROM_KIV"), sParam2);
        }))
        return false;
    if (!proc(200, [&] { fromServer([&] { task->call(QStringLiteral("QueueTask")); }); }))
        return false;
    if (!proc(210, [&] {
            plat::DesktopServices& desktop = plat::DesktopServices::current();
            desktop.processEvents();
            // What was obtained last goes first: variables, task, session, then the interface.
            variables.reset();
            task.reset();
            session.reset();
            api.reset();
            desktop.processEvents();
        }))
        return false;
    return true;
}

// "a;b" returns "a" and leaves "b"; the next call returns "b" and leaves nothing, and later calls
// return an empty text, so absent trailing parts need no check.
QString NextParam(QString& sText) {
    QString result;
    Procedure proc(procName("NextParam"));
    proc(100, [&] {
        const qsizetype semicolon = sText.indexOf(QLatin1Char(';'));
        if (semicolon < 0) {
            result = sText;
            sText.clear();
        } else {
            result = sText.left(semicolon);
            sText = sText.mid(semicolon + 1);
        }
    });
    return result;
}

bool TaskCentreInstalled() {
    bool installed = false;
    Procedure proc(procName("TaskCentreInstalled"));
    proc(100, [&] {
        std::shared_ptr<plat::Dispatchable> api =
            plat::AutomationRegistry::create(kTaskCentreProgId);
        api.reset();
        // Reached only when creating the object and letting go of it both succeeded.
        installed = true;
    });
    return installed;
}

void SetTCVar(plat::Dispatchable& variables, const QString& sName, const QString& sValue) {
    Procedure proc(procName("SetTCVar"));
    int count = 0;
    proc(100, [&] { count = variables.get(QStringLiteral("Count")).toInt32(); });
    bool found = false;
    // Runs from the last index down to 0 and ends at the first match, so of several variables with
    // the same name at most one is set.
    for (int i = count - 1; i >= 0 && !found; --i) {
        proc(110, [&] {
            std::vector<Value> args{Value(static_cast<int>(static_cast<std::int16_t>(i)))};
            std::shared_ptr<plat::Dispatchable> variable =
                variables.invoke(QStringLiteral("Item"), args, CallKind::Method).toObject();
            if (!variable) throw RuntimeError::objectNotSet();
            // The name must match in case as well; a return here ends only this step, and the loop
            // goes on to the next variable.
            if (variable->get(QStringLiteral("Name")).textOrEmpty() != sName) return;
            if (variable->get(QStringLiteral("VarType")).toInt32() != 0) return;
            const std::int32_t flags = variable->get(QStringLiteral("VarFlags")).toInt32();
            if (flags != 1 && flags != 3) return;
            variable->put(QStringLiteral("ParameterValue"), Value(sValue));
            found = true;
        });
    }
}

}  // namespace kivdetail
