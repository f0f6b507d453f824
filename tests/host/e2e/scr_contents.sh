#!/usr/bin/env bash
# The .scr itself: a Windows GUI program that imports nothing but the system's own DLLs and
# carries its resources. Needs no Wine.
set -euo pipefail
scr=${VORLANE_SCR:?}
objdump=${OBJDUMP:-x86_64-w64-mingw32-objdump}
windres=${WINDRES:-x86_64-w64-mingw32-windres}
status=0
fail() { echo "FAIL: $*" >&2; status=1; }

headers=$("$objdump" -p "$scr")
grep -q 'Subsystem.*(Windows GUI)' <<<"$headers" || fail "not a Windows GUI program"
system_dlls='^(kernel32|user32|gdi32|advapi32|opengl32|glu32|msvcrt)\.dll$'
dlls=$(sed -n 's/^\s*DLL Name: //p' <<<"$headers")
[ -n "$dlls" ] || fail "no import table"
for dll in $dlls; do
    lower=$(tr '[:upper:]' '[:lower:]' <<<"$dll")
    if [[ $lower =~ $system_dlls ]]; then echo "imports $dll"; else fail "imports $dll"; fi
done

resources=$("$windres" -i "$scr" -J coff -O rc)
expect() {  # WHAT PATTERN
    if grep -Eq "$2" <<<"$resources"; then echo "has $1"; else fail "no $1"; fi
}
expect "string 1" '^ *1, "Vorlane screen saver"$'
expect "icon group 1" '^1 14 /\* RT_GROUP_ICON \*/'
expect "colour atlas" '^"JPEG_CEREAL_RGB" RCDATA'
expect "mask" '^"JPEG_CEREAL_MASK" RCDATA'
expect "dialog 104" '^104 DIALOG'
expect "application manifest" '^1 24 /\* RT_MANIFEST \*/'
# The manifest as the listing's quoted strings, which split its text at arbitrary points.
manifest=$(sed -n '/^1 24/,/^END/p' <<<"$resources" | tr -d '"\n')
grep -q 'dpiAware[^>]*>true<' <<<"$manifest" && echo "declares DPI awareness" ||
    fail "manifest does not declare DPI awareness"
exit $status
