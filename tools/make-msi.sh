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

resource_version() {  # SCR: the first three numbers of PRODUCTVERSION, as 1.2.3
    "${WINDRES:-x86_64-w64-mingw32-windres}" -J coff -i "$1" -O rc 2>/dev/null |
        sed -n 's/^ *PRODUCTVERSION *\([0-9]*\), *\([0-9]*\), *\([0-9]*\),.*/\1.\2.\3/p' | head -n1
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
echo "$msi_file"
