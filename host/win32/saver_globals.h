#pragma once

#include <windows.h>

#include "host/win32/saver_settings.h"
#include "host/win32_portable/command_line.h"

// Process-wide values that WinMain sets and the window and dialog procedures read.
extern SaverMode runMode;
extern HINSTANCE instanceHandle;
extern SaverSettings* saverSettings;
