/*
 * Turns the command line into one run of the program: a password change, the settings dialog, or
 * the window as preview or full screen. The globals defined here are filled before the dialog or
 * window is made, since their procedures read them. Each mode runs to its end inside the switch,
 * and the settings record is deleted after that.
 */
#include <windows.h>

#include <new>

#include "host/win32/config_dialog.h"
#include "host/win32/password.h"
#include "host/win32/saver_globals.h"
#include "host/win32/saver_settings.h"
#include "host/win32/saver_window.h"
#include "host/win32_portable/command_line.h"

SaverMode runMode = SaverMode::None;
HINSTANCE instanceHandle = nullptr;
SaverSettings* saverSettings = nullptr;

namespace {

std::intptr_t foregroundWindow() {
    return reinterpret_cast<std::intptr_t>(GetForegroundWindow());
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int showCommand) {
    instanceHandle = instance;
    // GetCommandLineA's text begins with the program's name, which the parser skips. The
    // foreground window is passed as a function, so it is asked for only when the switch needs it.
    const CommandLine commandLine = parseCommandLine(GetCommandLineA(), foregroundWindow);
    runMode = commandLine.mode;
    HWND parent = reinterpret_cast<HWND>(commandLine.parent);

    // Without the settings record there is nothing the saver could do safely: end quietly.
    saverSettings = new (std::nothrow) SaverSettings();
    if (saverSettings == nullptr) return 0;
    readSystemSettings(*saverSettings);
    readOwnSettings(*saverSettings);

    switch (runMode) {
        case SaverMode::ChangePassword:
            changePassword(parent);
            break;
        case SaverMode::Configure:
            DialogBoxParamA(instance, MAKEINTRESOURCEA(configDialogTemplate), parent,
                            configDialogProc, 0);
            break;
        case SaverMode::Preview:
        case SaverMode::Saver:
            runSaverWindow(parent, showCommand);
            break;
        case SaverMode::None:
            break;
    }

    delete saverSettings;
    saverSettings = nullptr;
    return 0;
}
