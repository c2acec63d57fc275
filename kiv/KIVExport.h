#pragma once
// Symbol export for the KIV library.
#define KIV_EXPORT __attribute__((visibility("default")))
