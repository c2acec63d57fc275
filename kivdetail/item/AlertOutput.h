#pragma once
// One alert as the panel hands it to an item: twenty fields in a fixed order that both
// libraries share. The caller owns the record; an item copies what it uses. Every member has
// its entry in kAlertFields (AlertFields.h), which says how rules, SetAll and ClearAll use it.
#include <QString>
#include <cstdint>

namespace kivdetail {

struct AlertOutput {
    std::int32_t lSeqn = 0;
    QString sEventType;
    QString sKeyValue;
    std::int16_t iRank = 0;
    std::int16_t iIcon = 0;
    QString sKeyword;
    QString sDescription;
    QString sTooltipText;
    QString sTitleText;
    QString sClipboardText;
    QString sClipboardDescription;
    QString sActionText;
    QString sActionDescription;
    QString sActionType;
    QString sLogText;
    bool bPlaySound = false;
    bool bAutoPopup = false;
    bool bAutoClipboard = false;
    bool bAutoAction = false;
    QString sImisUser;

    bool operator==(const AlertOutput&) const = default;
};

}  // namespace kivdetail
