#pragma once

#include <windows.h>

// Dialog template 104 and its one setting's check box.
constexpr int configDialogTemplate = 104;
constexpr int useMirrorsBox = 1001;

// The configuration dialog's procedure: shows the stored "UseMirrors", stores it on OK.
INT_PTR CALLBACK configDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
