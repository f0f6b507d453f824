#!/usr/bin/env bash
# Stored values of the wrong size leave the defaults: "UseMirrors" as a long string keeps the
# mirrors on, and "Password Delay" and "Mouse Threshold" as strings do not stop the saver.
source "$(dirname "$0")/lib.sh"
e2e_begin registry_defaults

e2e_reg add 'HKCU\Software\Talvo\Corrow Saver' /v UseMirrors /t REG_SZ /d 'no mirrors' /f
e2e_reg add 'HKCU\Software\Microsoft\Windows\CurrentVersion\Screen Savers' \
    /v 'Password Delay' /t REG_SZ /d 'a long delay' /f
e2e_reg add 'HKCU\Software\Microsoft\Windows\CurrentVersion\Screen Savers' \
    /v 'Mouse Threshold' /t REG_BINARY /d 0102030405 /f
e2e_start_scr /s
probe=$(e2e_helper window_probe OpenGL SaverWindow 0 15000) || e2e_fail "no saver window: $probe"
e2e_expect_kaleidoscope "$E2E_WORK/saver.png"
