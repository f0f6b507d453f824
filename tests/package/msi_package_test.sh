#!/usr/bin/env bash
# The Windows installer, made from the built tree by tools/make-msi.sh, under Wine's msiexec in
# a prefix of its own: damaged packages are refused and leave nothing; a silent install of an
# older package, then of this build's, which replaces it; the saver in the 64-bit System32,
# whole and drawing full screen from there; Add or Remove Programs' entry with the version
# resource's version and the icon; a silent uninstall that leaves no file of ours and the
# user's own setting.
#   msi_package_test.sh BUILD_DIR
# The build passes VORLANE_ROOT, VORLANE_HELPERS and VORLANE_E2E_DIR, as to the end-to-end
# tests, whose helpers this test uses.
build=$(cd "${1:?build directory}" && pwd)
# The saver runs as the system would run it once installed, by its Windows path.
export VORLANE_SCR='C:\windows\system32\vorlane.scr'
source "${VORLANE_ROOT:?}/tests/host/e2e/lib.sh"
e2e_begin msi_package 1024x768

packages=$E2E_WORK/packages
msi=$("$VORLANE_ROOT/tools/make-msi.sh" "$build" "$packages")
older=$("$VORLANE_ROOT/tools/make-msi.sh" "$build" "$packages" 0.9.0)
version=$(sed -n 's/^#define VORLANE_VERSION "\(.*\)"$/\1/p' "$build/generated/vorlane_version.h")
e2e_expect "the package's name" "$(basename "$msi")" = "vorlane-$version-x86_64.msi"
e2e_log "package: $msi ($(stat -c %s "$msi") bytes)"

msi_property() {  # MSI NAME
    msiinfo export "$1" Property | tr -d '\r' | awk -F '\t' -v name="$2" '$1 == name { print $2 }'
}
product_code=$(msi_property "$msi" ProductCode)
older_code=$(msi_property "$older" ProductCode)
e2e_expect "for every user of the machine" "$(msi_property "$msi" ALLUSERS)" = 1
e2e_expect "one upgrade code for both versions" "$(msi_property "$older" UpgradeCode)" = \
    "$(msi_property "$msi" UpgradeCode)"
e2e_expect "a product code for each version" "$older_code" != "$product_code"

# Windows Installer replaces a versioned file by comparing versions: the saver's row carries the
# four numbers and the language of its version resource, the texts stay unversioned.
file_row() {  # MSI FILE: its Version and Language, as VERSION/LANGUAGE
    msiinfo export "$1" File | tr -d '\r' | awk -F '\t' -v file="$2" '$1 == file { print $5 "/" $6 }'
}
scr_resource=$(x86_64-w64-mingw32-windres -i "$build/host/win32/vorlane.scr" -J coff -O rc)
scr_file_version=$(sed -n 's/^ *FILEVERSION *\([0-9]*\), *\([0-9]*\), *\([0-9]*\), *\([0-9]*\).*/\1.\2.\3.\4/p' <<<"$scr_resource")
scr_language=$(sed -n 's/^ *VALUE "Translation", *\(0x[0-9a-fA-F]*\),.*/\1/p' <<<"$scr_resource")
[ -n "$scr_file_version" ] && [ -n "$scr_language" ] || e2e_fail "the built vorlane.scr has no version resource"
e2e_expect "vorlane.scr's file row" "$(file_row "$msi" vorlane.scr)" = \
    "$scr_file_version/$((scr_language))"
e2e_expect "README.txt's file row" "$(file_row "$msi" README.txt)" = /
e2e_expect "LICENSE.txt's file row" "$(file_row "$msi" LICENSE.txt)" = /
hashed() { msiinfo export "$msi" MsiFileHash | tr -d '\r' | awk -F '\t' 'NR > 3 { print $1 }' | LC_ALL=C sort | tr '\n' ' '; }
e2e_expect "only the unversioned files hashed" "$(hashed)" = "LICENSE.txt README.txt "

drive=$WINEPREFIX/drive_c
system32=$drive/windows/system32
program_folder="$drive/Program Files/Vorlane"
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'
own_key='HKCU\Software\Talvo\Corrow Saver'
prefix_files() { (cd "$drive" && find . -type f | LC_ALL=C sort); }
prefix_files >"$E2E_WORK/files-before.list"

msiexec() {  # ACTION PACKAGE: the package's status in MSIEXEC_STATUS
    MSIEXEC_STATUS=0
    e2e_wine msiexec "$1" "Z:$2" /qn >>"$E2E_WORK/msiexec.log" || MSIEXEC_STATUS=$?
    e2e_log "msiexec $1 $(basename "$2") /qn: status $MSIEXEC_STATUS"
}

expect_prefix_as_before() {  # WHAT
    prefix_files >"$E2E_WORK/files-now.list"
    local changed
    changed=$(diff "$E2E_WORK/files-before.list" "$E2E_WORK/files-now.list" || true)
    [ -z "$changed" ] || e2e_fail "$1: the prefix's files changed: $changed"
    [ ! -e "$program_folder" ] || e2e_fail "$1: Program Files\\Vorlane is there"
    e2e_log "ok: $1: no file of ours in the prefix"
}

# The user's own setting, which no package of the machine's may take.
e2e_reg add "$own_key" /v UseMirrors /t REG_DWORD /d 1 /f

# Damaged copies of the package, and what shows that each is damaged as meant.
cut_short() { head -c 100000 "$msi" >"$1"; }
unreadable() { ! msiinfo tables "$1" >/dev/null 2>&1; }
# A block of the cabinet blanked, past the start of the saver's file.
blank_cabinet_block() {
    cp "$msi" "$1"
    printf '%4096s' '' | dd of="$1" bs=1 seek=150512 conv=notrunc status=none
}
# The database opens, so an install starts; the cabinet fails its checksum after the saver's
# file, so the install has written the saver and must take it back.
cabinet_fails() {
    msiinfo tables "$1" >/dev/null 2>&1 && ! msiextract -C "$1.extracted" "$1" >/dev/null 2>&1
}

# DAMAGE|how the package is damaged|what shows it
damages=(
    "truncated|cut_short|unreadable"
    "cabinet|blank_cabinet_block|cabinet_fails"
)
for entry in "${damages[@]}"; do
    IFS='|' read -r name damage shown <<<"$entry"
    damaged=$packages/damaged-$name.msi
    $damage "$damaged"
    $shown "$damaged" || e2e_fail "the $name package is not damaged as meant"
    msiexec /i "$damaged"
    e2e_expect "the $name package refused" "$MSIEXEC_STATUS" -ne 0
    expect_prefix_as_before "after the $name package"
    e2e_expect "no entry after the $name package" "$(e2e_reg_value "$uninstall_key\\$product_code" DisplayName)" = absent
done

msiexec /i "$older"
e2e_expect "the older package installed" "$MSIEXEC_STATUS" -eq 0
e2e_expect "the older version's entry" "$(e2e_reg_value "$uninstall_key\\$older_code" DisplayVersion)" = 0.9.0
e2e_expect "the older read-me" "$(head -c 14 "$program_folder/README.txt")" = "Vorlane 0.9.0 "

msiexec /i "$msi"
e2e_expect "this build's package installed over it" "$MSIEXEC_STATUS" -eq 0
e2e_expect "the older version's entry gone" "$(e2e_reg_value "$uninstall_key\\$older_code" DisplayName)" = absent
readme_start() { head -c $((${#version} + 9)) "$program_folder/README.txt"; }
e2e_expect "this build's read-me" "$(readme_start)" = "Vorlane $version "
msiexec /i "$older"
e2e_expect "the older package refused over this build's" "$MSIEXEC_STATUS" -ne 0
e2e_expect "this build's entry kept" "$(e2e_reg_value "$uninstall_key\\$product_code" DisplayName)" = Vorlane
e2e_expect "this build's read-me kept" "$(readme_start)" = "Vorlane $version "
resource_version=$(x86_64-w64-mingw32-windres -i "$system32/vorlane.scr" -J coff -O rc |
    sed -n 's/^ *FILEVERSION *\([0-9]*\), *\([0-9]*\), *\([0-9]*\),.*/\1.\2.\3/p')
e2e_expect "Add or Remove Programs' entry" "$(e2e_reg_value "$uninstall_key\\$product_code" DisplayName)" = Vorlane
e2e_expect "its publisher" "$(e2e_reg_value "$uninstall_key\\$product_code" Publisher)" = Talvo
e2e_expect "its version, the version resource's" \
    "$(e2e_reg_value "$uninstall_key\\$product_code" DisplayVersion)" = "$resource_version"
e2e_expect "its install location, the texts' folder" \
    "$(e2e_reg_value "$uninstall_key\\$product_code" InstallLocation)" = 'C:\Program Files\Vorlane\'
e2e_expect "its silent uninstall" "$(e2e_reg_value "$uninstall_key\\$product_code" UninstallString)" = \
    "MsiExec.exe /X$product_code"
icon=$(e2e_reg_value 'HKLM\Software\Classes\Installer\Products' ProductIcon /s)
e2e_log "the entry's icon: $icon"
icon_file=$drive/${icon#?:\\}
icon_file=${icon_file//\\//}
cmp "$icon_file" "$VORLANE_ROOT/resources/vorlane.ico" || e2e_fail "the entry's icon is not the saver's"
e2e_log "ok: the entry's icon is the saver's"

# What the package added: the saver, the two texts, and what Windows Installer keeps of every
# package it installed (the cached package and the icon, under C:\windows\Installer).
prefix_files >"$E2E_WORK/files-installed.list"
added=$(comm -13 "$E2E_WORK/files-before.list" "$E2E_WORK/files-installed.list" |
    grep -v '^\./windows/Installer/' | tr '\n' ' ')
e2e_expect "the files installed" "$added" = \
    "./Program Files/Vorlane/LICENSE.txt ./Program Files/Vorlane/README.txt ./windows/system32/vorlane.scr "
VORLANE_SCR=$system32/vorlane.scr bash "$VORLANE_ROOT/tests/host/e2e/scr_contents.sh" \
    >"$E2E_WORK/scr_contents.log" || e2e_fail "the installed vorlane.scr lacks imports or resources"

e2e_start_scr /s
e2e_helper window_probe OpenGL SaverWindow 0 20000 >/dev/null || e2e_fail "no saver window"
e2e_expect_kaleidoscope "$E2E_WORK/installed-saver.png"
e2e_focus SaverWindow
xdotool key a
e2e_wait_exit "$SCR_PID" 40
e2e_expect "the installed saver's exit code" "$E2E_EXIT" -eq 0

msiexec /x "$msi"
e2e_expect "uninstalled" "$MSIEXEC_STATUS" -eq 0
expect_prefix_as_before "after the uninstall"
e2e_expect "the entry gone" "$(e2e_reg_value "$uninstall_key\\$product_code" DisplayName)" = absent
e2e_expect "the user's setting kept" "$(e2e_reg_value "$own_key" UseMirrors)" = 0x1
