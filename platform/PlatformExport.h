#pragma once
// Symbol export for the shared platform library that KIV, KIVDetail and hosts link.
#define PLATFORM_EXPORT __attribute__((visibility("default")))
