#pragma once

#include <windows.h>

#include "resources/resource_ids.h"

// The dialog's template and its one setting's check box.
constexpr int configDialogTemplate = IDD_CONFIG_DIALOG;
constexpr int useMirrorsBox = IDC_USE_MIRRORS;

// The configuration dialog's procedure: shows the stored "UseMirrors", stores it on OK.
INT_PTR CALLBACK configDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
