#pragma once
// The events a control raises to its host, bound by these identifiers.

namespace plat {

enum class XtenderEvent : int {
    GetValue = 1,           // (FieldName, Value by reference)
    SetValue = 2,           // (FieldName, Value)
    Notify = 3,             // (NoticeName, Arg1, Arg2, Arg3, Arg4)
    RegisterForNotice = 4,  // (NoticeName)
    SetWindowTitle = 5,     // (WindowTitle)
    CloseSelf = 6,          // ()
};

}  // namespace plat
