/*
 * Fills the check box from the process-wide settings when the dialog opens and, on OK, copies it
 * back there and on to the registry; Cancel leaves both as they were.
 */
#include "host/win32/config_dialog.h"

#include "host/win32/saver_globals.h"

INT_PTR CALLBACK configDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
    switch (message) {
        case WM_INITDIALOG:
            // Any non-zero value draws mirrors, so the box shows it ticked.
            if (saverSettings != nullptr) {
                CheckDlgButton(dialog, useMirrorsBox,
                               saverSettings->useMirrors != 0 ? BST_CHECKED : BST_UNCHECKED);
            }
            return TRUE;
        case WM_COMMAND:
            // The low word is the control's identifier and the high word the notification code. A
            // click on the check box itself lands in the default case, so nothing is stored before
            // OK.
            switch (wParam & 0xFFFF) {
                case IDOK:
                    // Stored even when untouched, and always as 0 or 1.
                    if (saverSettings != nullptr) {
                        saverSettings->useMirrors =
                            IsDlgButtonChecked(dialog, useMirrorsBox) == BST_CHECKED ? 1 : 0;
                        writeOwnSettings(*saverSettings);
                    }
                    EndDialog(dialog, IDOK);
                    return FALSE;
                case IDCANCEL:
                    EndDialog(dialog, IDCANCEL);
                    return FALSE;
                default:
                    return FALSE;
            }
        default:
            return FALSE;
    }
}
