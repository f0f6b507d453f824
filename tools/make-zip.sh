#!/usr/bin/env bash
# Makes the Windows download from a built Windows (mingw-w64) tree:
#   tools/make-zip.sh BUILD_DIR OUT_DIR
# and prints the path of vorlane-<version>-windows-x86_64.zip, written into OUT_DIR: the
# stripped vorlane.scr, README.txt with the install steps and LICENSE.txt, the two texts in
# Windows' line endings. tools/package.sh and the zip test use it.
set -euo pipefail

source "$(dirname "$0")/package-common.sh"
package_setup make-zip "$1" "$2"

stage=$(mktemp -d "$out/.make-zip.XXXXXX")
trap 'rm -rf "$stage"' EXIT
cp "$build/host/win32/vorlane.scr" "$stage/vorlane.scr"
# The static C++ runtime brings its symbols and debugging sections; the resources stay.
"${STRIP:-x86_64-w64-mingw32-strip}" "$stage/vorlane.scr"
sed -e "s/@VERSION@/$version/" -e 's/$/\r/' "$root/resources/windows-readme.txt" >"$stage/README.txt"
sed -e 's/$/\r/' "$root/LICENSE" >"$stage/LICENSE.txt"
touch -d "@$SOURCE_DATE_EPOCH" "$stage"/*

zip_file=$out/vorlane-$version-windows-x86_64.zip
rm -f "$zip_file"
(cd "$stage" && zip -q -X -9 "$zip_file" vorlane.scr README.txt LICENSE.txt)
echo "$zip_file"
