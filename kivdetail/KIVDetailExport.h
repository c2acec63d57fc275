#pragma once
// Symbol export for the KIVDetail library.
#define KIVDETAIL_EXPORT __attribute__((visibility("default")))
