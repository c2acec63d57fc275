#pragma once
// The JSON of an alert answer:
//   {"record": ID, "group": G, "alerts": [...], "overflow": B,
//    "failures": [{"rule": SEQN, "message": TEXT, "count": N}]}
// Each alert: rank, icon, iconUrl, iconUrl2x, keyword, title, description, tooltip, clipboard
// ({"text", "description"} or null), autoPopup, playSound and action. The action is given only
// for a Launch of an http: or https: address ({"type": "Launch", "text", "description"}); SQL
// and TaskCentre action texts hold SQL and server names and never leave the server here.
#include <QJsonObject>
#include <QString>
#include <functional>
#include <optional>

#include "alerts/AlertAnswer.h"

namespace serve {

class AlertJson {
  public:
    // Called for each alert after its fields are written, with its position in the answer
    // (a part of the service that keeps more of an alert adds its own fields here).
    using Extra =
        std::function<void(const kivdetail::AlertOutput& alert, int position, QJsonObject& json)>;

    static QJsonObject answer(const AlertAnswer& answer, const Extra& extra = {});
    static QJsonObject alert(const kivdetail::AlertOutput& alert);
    // The address a Launch action opens, when it is an http: or https: address (with {ID}
    // filled as the alert item fills it); nullopt for every other action.
    static std::optional<QString> launchAddress(const kivdetail::AlertOutput& alert);
    // The service's path of an icon's picture at 32 or 64 pixels ("/icons/136.png",
    // "/icons/136@2x.png"); empty for a number with no picture.
    static QString iconPath(int icon, bool twice);
};

}  // namespace serve
