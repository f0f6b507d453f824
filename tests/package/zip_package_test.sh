#!/usr/bin/env bash
# The Windows zip, made from the built tree by tools/make-zip.sh: exactly its three files, the
# texts in Windows' line endings, and the stripped vorlane.scr in it still the whole saver: the
# same imports and resources (version resource included) as the built one, and full screen it
# still draws the kaleidoscope. The checks of the built .scr are rerun on the zipped copy.
# The build passes VORLANE_ROOT, VORLANE_RESOURCES_TEST (the resources test program) and
# VORLANE_HELPERS, which the end-to-end script needs; its work goes under this test's own.
#   zip_package_test.sh BUILD_DIR
set -euo pipefail

: "${VORLANE_ROOT:?}" "${VORLANE_RESOURCES_TEST:?}" "${VORLANE_HELPERS:?}"
build=$1
work=$(mktemp -d "$build/zip-package-test.XXXXXX")
trap 'rm -rf "$work"' EXIT

failures=0
fail() {
    echo "FAILED: $*" >&2
    failures=$((failures + 1))
}

zip_file=$("$VORLANE_ROOT/tools/make-zip.sh" "$build" "$work/out")
version=$(sed -n 's/^#define VORLANE_VERSION "\(.*\)"$/\1/p' "$build/generated/vorlane_version.h")
echo "package: $zip_file ($(stat -c %s "$zip_file") bytes)"
[ "$(basename "$zip_file")" = "vorlane-$version-windows-x86_64.zip" ] || fail "named $zip_file"

names=$(unzip -Z1 "$zip_file" | sort | tr '\n' ' ')
[ "$names" = "LICENSE.txt README.txt vorlane.scr " ] || fail "the zip holds: $names"
unzip -q "$zip_file" -d "$work/unzipped"
unzipped=$work/unzipped

for text in README.txt LICENSE.txt; do
    lines=$(wc -l <"$unzipped/$text")
    crlf=$(grep -c $'\r$' "$unzipped/$text" || true)
    [ "$lines" -gt 0 ] && [ "$crlf" -eq "$lines" ] || fail "$text: $crlf of $lines lines end in CR LF"
done
readme=$(tr -d '\r' <"$unzipped/README.txt")
[[ $readme == "Vorlane $version - "* ]] || fail "README.txt does not start with the version"
for step in 'C:\Windows\System32' 'Install' 'Uninstall' 'Use Mirrors' 'LICENSE.txt'; do
    [[ $readme == *"$step"* ]] || fail "README.txt does not mention $step"
done
grep -q 'MIT License' "$unzipped/LICENSE.txt" || fail "LICENSE.txt is not the licence"

size_built=$(stat -c %s "$build/host/win32/vorlane.scr")
size_zipped=$(stat -c %s "$unzipped/vorlane.scr")
echo "vorlane.scr: $size_built bytes built, $size_zipped bytes stripped in the zip"

VORLANE_SCR=$unzipped/vorlane.scr bash "$VORLANE_ROOT/tests/host/e2e/scr_contents.sh" ||
    fail "the zipped vorlane.scr lacks imports or resources"
VORLANE_SCR_UNDER_TEST="Z:$unzipped/vorlane.scr" \
    "$VORLANE_ROOT/tools/wine-run.sh" "$VORLANE_RESOURCES_TEST" ||
    fail "the zipped vorlane.scr's resources differ"
VORLANE_SCR=$unzipped/vorlane.scr VORLANE_E2E_DIR=$work/e2e \
    bash "$VORLANE_ROOT/tests/host/e2e/saver_window.sh" ||
    fail "the zipped vorlane.scr does not draw full screen"

[ $failures -eq 0 ] || exit 1
echo "the zip holds the saver, its read-me and its licence"
