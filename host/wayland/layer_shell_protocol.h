#pragma once

// The layer-shell protocol's generated client code. One of its requests names an argument
// "namespace", which C++ reserves, so the word is renamed while the header is read.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wkeyword-macro"
#endif
#define namespace layer_namespace
#include "wlr-layer-shell-unstable-v1-client.h"
#undef namespace
#if defined(__clang__)
#pragma clang diagnostic pop
#endif
