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
stage_windows_files "$stage" "$version"

zip_file=$out/vorlane-$version-windows-x86_64.zip
rm -f "$zip_file"
(cd "$stage" && zip -q -X -9 "$zip_file" vorlane.scr README.txt LICENSE.txt)
echo "$zip_file"
