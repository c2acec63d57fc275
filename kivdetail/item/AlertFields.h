#pragma once
// The fields of the alert record, declared once: for each one its record member, the rule
// output column that fills it, the item property that stores it, its conversion and what the
// item's ClearAll leaves in it. The panel reads rule rows through this table; the item's SetAll
// (typed and by name), ClearAll and property table are built from it.
#include <QLatin1String>
#include <QString>
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "kivdetail/item/AlertOutput.h"
#include "kivdetail/item/ctlAlertDetail.h"
#include "platform/Value.h"

namespace kivdetail {

enum class FieldType : std::uint8_t { Int32, Int16, Text, Flag };

// What the item does with a field.
struct ItemUse {
    int position = 0;      // the property's place in the item's interface; 0: no property
    bool readable = true;  // false: write only
    bool bySetAll = true;  // SetAll copies it into the item
    bool cleared = true;   // ClearAll resets it to the value below
    int clearNumber = 0;   // for numbers and flags
    const char* clearText = "";
};

struct AlertField {
    QLatin1String member;    // the record's member, as the code names it
    QLatin1String column;    // the rule output column that fills it; empty: none
    QLatin1String property;  // the item property that stores it; empty: the item ignores it
    FieldType type;
    bool nullIsEmpty;  // a NULL column value reads as empty text instead of failing
    ItemUse item;
    // The member as a value.
    plat::Value (*read)(const AlertOutput&);
    // Sets the member from a value by the field's conversion; raises when it does not convert.
    void (*assign)(AlertOutput&, const plat::Value&);
    // Sets the item's property from the record's member, or from a value as a late-bound put
    // passes it (texts NULL-tolerant); null for a field without a property.
    void (*apply)(ctlAlertDetail&, const AlertOutput&);
    void (*put)(ctlAlertDetail&, const plat::Value&);

    // The value ClearAll gives the property.
    plat::Value clearValue() const {
        switch (type) {
            case FieldType::Text:
                return plat::Value(QString::fromLatin1(item.clearText));
            case FieldType::Flag:
                return plat::Value(item.clearNumber != 0);
            default:
                return plat::Value(item.clearNumber);
        }
    }
};

namespace fields_detail {

template <class M>
constexpr FieldType typeOf() {
    if constexpr (std::is_same_v<M, std::int32_t>) return FieldType::Int32;
    if constexpr (std::is_same_v<M, std::int16_t>) return FieldType::Int16;
    if constexpr (std::is_same_v<M, QString>) return FieldType::Text;
    if constexpr (std::is_same_v<M, bool>) return FieldType::Flag;
}

template <class M>
M convert(const plat::Value& v, bool nullIsEmpty) {
    if constexpr (std::is_same_v<M, std::int32_t>) return v.toInt32();
    if constexpr (std::is_same_v<M, std::int16_t>) return v.toInt16();
    if constexpr (std::is_same_v<M, QString>) return nullIsEmpty ? v.textOrEmpty() : v.toText();
    if constexpr (std::is_same_v<M, bool>) return v.toBool();
}

template <auto Member>
using MemberType = std::remove_cvref_t<decltype(std::declval<AlertOutput&>().*Member)>;

template <auto Member, auto Setter, bool NullIsEmpty>
constexpr AlertField field(const char* member, const char* column, const char* property,
                           ItemUse item) {
    using M = MemberType<Member>;
    static_assert(typeOf<M>() == FieldType::Int32 || typeOf<M>() == FieldType::Int16 ||
                      typeOf<M>() == FieldType::Text || typeOf<M>() == FieldType::Flag,
                  "a record member of a type the table cannot convert");
    AlertField f{
        QLatin1String(member),
        QLatin1String(column),
        QLatin1String(property),
        typeOf<M>(),
        NullIsEmpty,
        item,
        [](const AlertOutput& r) {
            if constexpr (std::is_integral_v<M> && !std::is_same_v<M, bool>)
                return plat::Value(static_cast<int>(r.*Member));
            else
                return plat::Value(r.*Member);
        },
        [](AlertOutput& r, const plat::Value& v) { r.*Member = convert<M>(v, NullIsEmpty); },
        nullptr,
        nullptr};
    if constexpr (!std::is_null_pointer_v<decltype(Setter)>) {
        f.apply = [](ctlAlertDetail& item, const AlertOutput& r) { (item.*Setter)(r.*Member); };
        f.put = [](ctlAlertDetail& item, const plat::Value& v) {
            (item.*Setter)(convert<M>(v, true));
        };
    }
    return f;
}

// Counts the members of an aggregate: the most initialisers a brace initialisation takes.
struct AnyMember {
    template <class T>
    constexpr operator T() const noexcept;  // only named in unevaluated checks
};

template <class T, class... A>
constexpr std::size_t memberCount() {
    if constexpr (requires { T{A{}..., AnyMember{}}; })
        return memberCount<T, A..., AnyMember>();
    else
        return sizeof...(A);
}

}  // namespace fields_detail

// The record's fields in the record's order (the order of the by-name SetAll's arguments and of
// the output table's columns as the panel reads them).
inline constexpr std::array kAlertFields = [] {
    using D = ctlAlertDetail;
    using R = AlertOutput;
    using fields_detail::field;
    // clang-format off
    return std::array{
        field<&R::lSeqn, &D::setSeqn, false>("lSeqn", "", "Seqn", {.position = 1}),
        field<&R::sEventType, &D::setAlertType, false>("sEventType", "EVENT_TYPE", "AlertType", {.position = 8}),
        field<&R::sKeyValue, &D::setKeyValue, false>("sKeyValue", "KEY_VALUE", "KeyValue", {.position = 9}),
        field<&R::iRank, &D::setRank, false>("iRank", "RANK", "Rank", {.position = 11}),
        field<&R::iIcon, &D::setIcon, false>("iIcon", "ICON", "Icon", {.position = 4, .clearNumber = -1}),
        field<&R::sKeyword, &D::setKeyword, false>("sKeyword", "KEYWORD", "Keyword", {.position = 5}),
        field<&R::sDescription, &D::setDescription, false>("sDescription", "DESCRIPTION", "Description", {.position = 10, .clearText = ". . ."}),
        field<&R::sTooltipText, &D::setToolTipText, false>("sTooltipText", "TOOLTIP_TEXT", "ToolTipText", {.position = 6}),
        field<&R::sTitleText, &D::setTitleText, false>("sTitleText", "TITLE_TEXT", "TitleText", {.position = 7}),
        // The one column whose NULL is an empty text rather than a failure.
        field<&R::sClipboardText, &D::setClipboardText, true>("sClipboardText", "CLIPBOARD_TEXT", "ClipboardText", {.position = 12}),
        field<&R::sClipboardDescription, &D::setClipboardDescription, false>("sClipboardDescription", "CLIPBOARD_DESCRIPTION", "ClipboardDescription", {.position = 13}),
        field<&R::sActionText, &D::setActionText, false>("sActionText", "ACTION_TEXT", "ActionText", {.position = 14}),
        field<&R::sActionDescription, &D::setActionDescription, false>("sActionDescription", "ACTION_DESCRIPTION", "ActionDescription", {.position = 15}),
        field<&R::sActionType, &D::setActionType, false>("sActionType", "ACTION_TYPE", "ActionType", {.position = 16, .cleared = false}),
        field<&R::sLogText, nullptr, false>("sLogText", "LOG_TEXT", "", {.bySetAll = false, .cleared = false}),
        field<&R::bPlaySound, &D::setPlaySound, false>("bPlaySound", "PLAY_SOUND", "PlaySound", {.position = 20, .cleared = false}),
        field<&R::bAutoPopup, &D::setAutoPopup, false>("bAutoPopup", "AUTO_POPUP", "AutoPopup", {.position = 17}),
        field<&R::bAutoClipboard, &D::setAutoClipboard, false>("bAutoClipboard", "AUTO_CLIPBOARD", "AutoClipboard", {.position = 18}),
        field<&R::bAutoAction, &D::setAutoAction, false>("bAutoAction", "AUTO_ACTION", "AutoAction", {.position = 19}),
        field<&R::sImisUser, &D::setImisUser, false>("sImisUser", "", "ImisUser", {.position = 21, .readable = false, .bySetAll = false, .cleared = false}),
    };
    // clang-format on
}();

inline constexpr int kAlertFieldCount = static_cast<int>(kAlertFields.size());

// A member added to the record must be added to the table, and the other way round.
static_assert(fields_detail::memberCount<AlertOutput>() == kAlertFields.size(),
              "every member of AlertOutput needs its entry in kAlertFields");

// The number of rule output columns, in the table's order.
inline constexpr int kAlertColumnCount =
    static_cast<int>(std::count_if(kAlertFields.begin(), kAlertFields.end(),
                                   [](const AlertField& f) { return !f.column.isEmpty(); }));

}  // namespace kivdetail
