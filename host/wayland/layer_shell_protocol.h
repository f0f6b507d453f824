#pragma once

// The layer-shell protocol's generated client code. One of its requests names an argument
// "namespace", which C++ reserves, so the word is renamed while the header is read.
#define namespace layer_namespace
#include "wlr-layer-shell-unstable-v1-client.h"
#undef namespace
