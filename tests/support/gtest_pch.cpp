// The file the build compiles tests/support's precompiled gtest.h with; it holds nothing itself.
#include <gtest/gtest.h>
