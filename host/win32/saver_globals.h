#pragma once

#include <windows.h>

#include "host/common/command_line.h"
#include "host/win32/saver_settings.h"

// Process-wide values that WinMain sets and the window and dialog procedures read.
extern SaverMode runMode;
extern HINSTANCE instanceHandle;
extern SaverSettings* saverSettings;
