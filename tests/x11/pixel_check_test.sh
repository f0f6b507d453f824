#!/usr/bin/env bash
# tools/pixel-check.sh passes only on the same pixels: one saver on both sides passes with every
# frame compared; a saver whose clock steps by 20.4 ms instead of 20, so that its first frame is
# the same and every later one moved a little, fails at its tenth frame; frames that agree but
# are not of the screen's size fail; a saver that makes no frames fails, against frames and
# against another that makes none.
#   pixel_check_test.sh SAVER SOURCE_DIR
set -euo pipefail
saver=$1 source_dir=$2
work=$(mktemp -d "${TMPDIR:-/tmp}/vorlane-pixel-check.XXXXXX")
trap 'rm -rf "$work"' EXIT
source "$source_dir/tests/support/expect.sh"

# A second of the saver's clock at 320 x 240, every tenth frame: frames 0 to 50 and the last.
check() {  # check NAME SAVER BASE_SAVER: the check's output in $work/NAME.log, its status printed
    local name=$1 status=0
    TMPDIR=$work VORLANE_PIXEL_SIZES=320x240 VORLANE_PIXEL_SEEDS=1798000102 VORLANE_PIXEL_SECONDS=1 \
        VORLANE_PIXEL_STEP=10 "$source_dir/tools/pixel-check.sh" --saver "$2" --base-saver "$3" \
        >"$work/$name.log" 2>&1 || status=$?
    sed "s/^/$name: /" "$work/$name.log" >&2
    echo "$status"
}
says() { grep -qF -- "$2" "$work/$1.log"; }
wrapper() {  # wrapper NAME ARG…: the saver with ARG… after the check's own arguments
    printf '#!/bin/sh\nexec "%s" "$@"%s\n' "$saver" "$(printf ' %s' "${@:2}")" >"$work/$1"
    chmod +x "$work/$1"
}

status=$(check same "$saver" "$saver")
expect "the same saver passes" [ "$status" -eq 0 ]
expect "every kept frame compared, the same in each comparison" \
    [ "$(grep -c ': 7 frames compared, 7 identical$' "$work/same.log")" -eq 3 ]
expect "the rule's threads noted for both sides" says same "LP_NUM_THREADS (0, the base's 0)"
expect "the total said" says same "pixel check passed: 21 frames in 3 comparisons"

wrapper later-frames -delay 20400
status=$(check moved "$work/later-frames" "$saver")
expect "frames moved by 4 ms fail" [ "$status" -eq 1 ]
expect "the first frame the same, the tenth the first differing" says moved \
    "LP_NUM_THREADS 0, this tree against the base: 7 frames compared, 1 identical, first differing frame-00010.ppm"
expect "the moved saver's own frames agree without and with threads" says moved \
    "this tree, the rule's threads against none: 7 frames compared, 7 identical"
expect "the failure said" says moved "pixel check FAILED"

wrapper own-window -window
status=$(check size "$work/own-window" "$work/own-window")
expect "frames of another size fail, though both sides agree" [ "$status" -eq 1 ]
expect "the size named" says size \
    "7 frames compared, 0 identical, first differing frame-00000.ppm, 7 not a 320x240 PPM"

status=$(check none /bin/true "$saver")
expect "no frames on one side fail" [ "$status" -eq 1 ]
expect "the missing frames named" says none \
    "7 frames compared, 0 identical, first differing frame-00000.ppm, 7 missing on one side"
expect "no frames on this side, none compared" says none \
    "this tree, the rule's threads against none: no frames made"

status=$(check empty /bin/true /bin/true)
expect "no frames on either side fail" [ "$status" -eq 1 ]
expect "the empty cases said" [ "$(grep -c ': no frames made$' "$work/empty.log")" -eq 3 ]

[ "$failures" -eq 0 ]
