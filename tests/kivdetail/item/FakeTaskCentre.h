/*
 * Plays an automation client from ProgID to variable, so that a test can see how an item drives
 * one. Creating the ProgID yields an API object, whose Logon gives a session, whose OpenTaskItem
 * gives a task, which hands out its variables. These objects keep no state of their own: they read
 * the answers a test has set in the owning FakeTaskCentre and write their log there. The fake must
 * outlive them, since they reach it through a plain pointer.
 */
#pragma once
// A TaskCentre client registered under its ProgID for the life of the object: API, session,
// task, variables collection and variables, all called by name, with a log of the calls.
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

#include "platform/AutomationRegistry.h"
#include "platform/Dispatchable.h"

class FakeTaskCentre {
  public:
    // value stays nullopt until ParameterValue is put, so a variable never written differs from
    // one written with empty text.
    struct Variable {
        QString name;
        int varType = 0;
        int varFlags = 1;
        std::optional<QString> value;
    };

    // What the client answers.
    bool logonSucceeds = true;
    // When set, Logon throws it and logonSucceeds is not looked at.
    std::optional<plat::RuntimeError> logonError;
    std::vector<int> taskIds{12};
    bool taskHasVariables = true;
    std::vector<Variable> variables;

    // What the item did: "create", "Logon 1|server|user|password", "OpenTaskItem 12",
    // "QueueTask".
    QStringList calls;
    // Argument types seen: the Logon flag and the task ID must be integers.
    std::vector<plat::Value::Type> argumentTypes;
    // Counts Objects built and not yet destroyed, so zero after the work means the item has let go
    // of them.
    int liveObjects = 0;

    // The factory keeps this address, so the fake has to stay where it was built until its
    // destructor removes the ProgID.
    FakeTaskCentre() {
        plat::AutomationRegistry::registerProgId("Iwcltcp.TCAPI", [this] {
            calls << "create";
            return std::make_shared<Object>(this, Kind::Api);
        });
    }
    ~FakeTaskCentre() { plat::AutomationRegistry::unregisterProgId("Iwcltcp.TCAPI"); }

    std::optional<QString> valueOf(size_t index) const { return variables.at(index).value; }

  private:
    enum class Kind { Api, Session, Task, Variables, Variable };

    class Object : public plat::Dispatchable {
      public:
        Object(FakeTaskCentre* tc, Kind kind, int index = 0) : tc_(tc), kind_(kind), index_(index) {
            ++tc_->liveObjects;
        }
        ~Object() override { --tc_->liveObjects; }

        // Names must match exactly, case included. An unknown name breaks out of the switch to
        // notSupported; a missing argument makes args.at throw.
        plat::Value invoke(const QString& name, std::vector<plat::Value>& args,
                           plat::CallKind kind) override {
            auto object = [&](Kind k, int index = 0) {
                return plat::Value(std::shared_ptr<plat::Dispatchable>(new Object(tc_, k, index)));
            };
            const plat::Value nothing{std::shared_ptr<plat::Dispatchable>()};
            switch (kind_) {
                case Kind::Api:
                    if (name != "Logon") break;
                    // Logged before the outcome is decided, so a failed logon shows in calls too.
                    tc_->calls << "Logon " + args.at(0).toText() + "|" + args.at(1).toText() + "|" +
                                      args.at(2).toText() + "|" + args.at(3).toText();
                    tc_->argumentTypes.push_back(args.at(0).type());
                    if (tc_->logonError) throw *tc_->logonError;
                    return tc_->logonSucceeds ? object(Kind::Session) : nothing;
                case Kind::Session: {
                    if (name != "OpenTaskItem") break;
                    tc_->calls << "OpenTaskItem " + args.at(0).toText();
                    tc_->argumentTypes.push_back(args.at(0).type());
                    const int id = args.at(0).toInt32();
                    for (int t : tc_->taskIds)
                        if (t == id) return object(Kind::Task);
                    return nothing;
                }
                case Kind::Task:
                    if (name == "Variables")
                        return tc_->taskHasVariables ? object(Kind::Variables) : nothing;
                    if (name == "QueueTask") {
                        tc_->calls << "QueueTask";
                        return {};
                    }
                    break;
                case Kind::Variables:
                    if (name == "Count") return static_cast<int>(tc_->variables.size());
                    // The index counts from 0 and is not checked here: past the end, variables.at
                    // throws once a member of the new object is called.
                    if (name == "Item") return object(Kind::Variable, args.at(0).toInt16());
                    break;
                case Kind::Variable: {
                    Variable& v = tc_->variables.at(index_);
                    if (name == "Name") return v.name;
                    if (name == "VarType") return v.varType;
                    if (name == "VarFlags") return v.varFlags;
                    // Only a put is answered; reading ParameterValue ends in notSupported.
                    if (name == "ParameterValue" && kind == plat::CallKind::PropertyPut) {
                        v.value = args.at(0).toText();
                        return {};
                    }
                    break;
                }
            }
            throw plat::RuntimeError::notSupported();
        }

      private:
        FakeTaskCentre* tc_;
        Kind kind_;
        int index_;
    };
};
