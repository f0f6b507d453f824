#!/usr/bin/env bash
# Makes the Windows installer from a built Windows (mingw-w64) tree with msitools' wixl:
#   tools/make-msi.sh BUILD_DIR OUT_DIR [VERSION]
# and prints the path of vorlane-<version>-x86_64.msi, written into OUT_DIR. It installs the
# stripped vorlane.scr into the 64-bit System32 and README.txt and LICENSE.txt into
# Program Files\Vorlane, for every user of the machine (resources/vorlane.wxs). The product's
# version, which Add or Remove Programs shows and which decides upgrades, is the .scr's own
# version resource's; VERSION (three numbers) gives a package another, as for trying an upgrade
# from an older one. tools/package.sh and the installer test use it.
set -euo pipefail

source "$(dirname "$0")/package-common.sh"
package_setup make-msi "$1" "$2"

# The upgrade code is the product's for all its versions; each version has a product code of
# its own, derived from it, so that the same version always gets the same code.
upgrade_code=$(sed -n 's/.*UpgradeCode="\([0-9A-F-]*\)".*/\1/p' "$root/resources/vorlane.wxs")
[ -n "$upgrade_code" ] || { echo "make-msi: no upgrade code in resources/vorlane.wxs" >&2; exit 1; }

scr_resources() {  # SCR: its resources as a resource script
    "${WINDRES:-x86_64-w64-mingw32-windres}" -J coff -i "$1" -O rc 2>/dev/null
}
resource_version() {  # SCR: the first three numbers of PRODUCTVERSION, as 1.2.3
    scr_resources "$1" |
        sed -n 's/^ *PRODUCTVERSION *\([0-9]*\), *\([0-9]*\), *\([0-9]*\),.*/\1.\2.\3/p' | head -n1
}
file_version() {  # SCR: the four numbers of FILEVERSION, as 1.2.3.4
    scr_resources "$1" |
        sed -n 's/^ *FILEVERSION *\([0-9]*\), *\([0-9]*\), *\([0-9]*\), *\([0-9]*\).*/\1.\2.\3.\4/p' |
        head -n1
}
file_language() {  # SCR: the language of its version resource, as a decimal number
    local hex
    hex=$(scr_resources "$1" | sed -n 's/^ *VALUE "Translation", *\(0x[0-9a-fA-F]*\),.*/\1/p' | head -n1)
    [ -z "$hex" ] || echo $((hex))
}

stage=$(mktemp -d "$out/.make-msi.XXXXXX")
trap 'rm -rf "$stage"' EXIT
if [ $# -gt 2 ]; then
    product_version=$3
    version=$3
else
    product_version=$(resource_version "$build/host/win32/vorlane.scr")
    [ -n "$product_version" ] || { echo "make-msi: vorlane.scr has no version resource" >&2; exit 1; }
fi
stage_windows_files "$stage" "$version"
cp "$root/resources/vorlane.wxs" "$root/resources/vorlane.ico" "$stage/"
product_code=$(python3 -c 'import sys, uuid; print(str(uuid.uuid5(uuid.UUID(sys.argv[1]), sys.argv[2])).upper())' \
    "$upgrade_code" "$product_version")

msi_file=$out/vorlane-$version-x86_64.msi
rm -f "$msi_file"
# wixl finds the files that the script names in the folder it runs in.
(cd "$stage" && wixl -a x64 -D Version="$product_version" -D ProductCode="$product_code" \
    -o "$msi_file" vorlane.wxs) >"$stage/wixl.log" 2>&1 || { cat "$stage/wixl.log" >&2; exit 1; }

# Without a version in its File row Windows Installer takes the saver for an unversioned file,
# which it replaces only when nobody changed it since, whatever its version; wixl writes none
# (it knows no DefaultVersion), so the row gets the version and language of the .scr's own
# version resource here, and loses the hash that only unversioned files have.
scr_file_version=$(file_version "$stage/vorlane.scr")
scr_language=$(file_language "$stage/vorlane.scr")
[ -n "$scr_file_version" ] && [ -n "$scr_language" ] ||
    { echo "make-msi: vorlane.scr has no file version or language" >&2; exit 1; }
msibuild "$msi_file" -q "UPDATE \`File\` SET \`Version\` = '$scr_file_version', \`Language\` = '$scr_language' WHERE \`File\` = 'vorlane.scr'" \
    -q "DELETE FROM \`MsiFileHash\` WHERE \`File_\` = 'vorlane.scr'" ||
    { echo "make-msi: could not set vorlane.scr's version" >&2; exit 1; }
echo "$msi_file"
