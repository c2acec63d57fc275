#pragma once
// A control the host loads directly: the host protocol's methods (XtenderInit, NotifyListener,
// Test) and the six events it raises to the host.
#include <QString>

#include "ActiveControl.h"
#include "HostEventSink.h"
#include "PlatformExport.h"
#include "XtenderEvent.h"

namespace plat {

class PLATFORM_EXPORT XtenderControl : public ActiveControl {
    Q_OBJECT
  public:
    explicit XtenderControl(QWidget* parent = nullptr);
    ~XtenderControl() override;

    virtual void XtenderInit() = 0;
    // Whether the control offers NotifyListener at all (the icon preview does not).
    virtual bool offersNotifyListener() const { return true; }
    virtual void NotifyListener(const QString& noticeName, const QString& arg1, const QString& arg2,
                                const QString& arg3, const QString& arg4);
    virtual qint16 Test() { return 1; }

    void setHostEventSink(HostEventSink* sink) { sink_ = sink; }
    HostEventSink* hostEventSink() const { return sink_; }

    // Offers XtenderInit, NotifyListener and Test by name; subclasses handle their own members
    // first and fall back to this.
    Value invoke(const QString& name, std::vector<Value>& args, CallKind kind) override;

  protected:
    // Raises GetValue with an empty Value and returns what the host wrote into it.
    QString raiseGetValue(const QString& fieldName);
    void raiseSetValue(const QString& fieldName, const QString& value);
    void raiseNotify(const QString& noticeName, const QString& arg1, const QString& arg2,
                     const QString& arg3, const QString& arg4);
    void raiseRegisterForNotice(const QString& noticeName);
    void raiseSetWindowTitle(const QString& title);
    void raiseCloseSelf();
    void raiseEvent(XtenderEvent id, std::vector<Value>& args);

  private:
    HostEventSink* sink_ = nullptr;
};

}  // namespace plat
