// The file the build compiles the helpers' precompiled windows.h with; it holds nothing itself.
#include <windows.h>
