# Sourced by tools/run-linux.sh, tools/pixel-check.sh and tests/x11/seeded_frames_test.sh, the
# one way the Linux saver runs seeded (tools/seeded_frames.c: a fixed seed, and a clock that moves
# by exactly one -delay from frame to frame, so its frames are the same on every run):
#   seeded_frames SAVER DIR SEED SECONDS STEP [ARG…]
# runs SAVER -window ARG… on the X server that DISPLAY names until its clock has moved SECONDS
# (whole seconds), keeping every STEPth frame (0: only the last) as DIR/frames/frame-NNNNN.ppm
# and the last as DIR/frames/last.ppm, and the LP_NUM_THREADS llvmpipe drew with (the saver's
# choice when the caller set none) as DIR/frames/threads, then ends it. Returns 1 when no last
# frame came.
seeded_frames() {
    local saver=$1 work=$2 seed=$3 seconds=$4 step=$5 pid _
    shift 5
    rm -rf "$work/frames"
    mkdir -p "$work/frames"
    cc -O2 -shared -fPIC -o "$work/seeded_frames.so" \
        "$(dirname "${BASH_SOURCE[0]}")/seeded_frames.c" -ldl -lGL || return 1
    VORLANE_SEED_TIME=$seed VORLANE_SEED_SECONDS=$seconds VORLANE_SEED_FRAME_STEP=$step \
        VORLANE_SEED_FRAME_DIR=$work/frames LD_PRELOAD=$work/seeded_frames.so \
        "$saver" -window "$@" >"$work/saver.log" 2>&1 </dev/null &
    pid=$!
    # The saver's clock moves only while it waits for its next frame, so on a busy machine the
    # run takes longer than its seconds: wait for the last frame, with a generous limit.
    for _ in $(seq $((seconds * 100 + 6000))); do
        [ -e "$work/frames/done" ] && break
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.05
    done
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    [ -e "$work/frames/done" ] || { echo "no seeded frames (see $work/saver.log)" >&2; return 1; }
}
