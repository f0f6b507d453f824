# Helpers of the tests that change the display's size under the full-screen saver; sourced
# after lib.sh and e2e_begin, on a display whose largest size is 1280x1024. The desktop is
# painted in $desktop_colour, which the saver never draws, so that the screenshot's pixels of
# that colour are the desktop's.

# A green the turning background can never take (its colours' channels are sines a third of a
# turn apart, so green never leads both red and blue by this much); a card that happens to show
# it moves on, so screenshots are taken until one has none.
desktop_colour='#17e523'

add_mode() {  # WIDTHxHEIGHT
    local width=${1%x*} height=${1#*x}
    xrandr --newmode "$1" 1 "$width" "$width" "$width" "$width" \
        "$height" "$height" "$height" "$height"
    xrandr --addmode screen "$1"
}

root_size() { xwininfo -root | awk '/^  Width:/ { w = $2 } /^  Height:/ { h = $2 } END { print w "x" h }'; }
system_screen() { e2e_field "$(e2e_helper window_probe OpenGL SaverWindow 0 1000)" screen; }
system_screen_is() { [ "$(system_screen)" = "$1" ]; }
saver_area() {
    local probe
    probe=$(e2e_helper window_probe OpenGL SaverWindow 0 1000) || return 1
    echo "$(e2e_field "$probe" x),$(e2e_field "$probe" y) $(e2e_field "$probe" width)x$(e2e_field "$probe" height)"
}
saver_area_is() { [ "$(saver_area)" = "$1" ]; }
saver_covers() {  # WIDTHxHEIGHT
    kill -0 "$SCR_PID" 2>/dev/null || e2e_fail "the saver ended with the change to $1"
    saver_area_is "0,0 $1"
}

# The change is made by the X server and must have reached the system before the saver is
# judged: the root window has the new size, and so does Wine's primary screen.
set_screen() {  # WIDTHxHEIGHT
    xrandr --output screen --mode "$1"
    e2e_expect "the display's size" "$(root_size)" = "$1"
}

# How many pixels of the screenshot, within the screen of the given size, are the desktop's;
# with OLD_SIZE only those outside the top-left rectangle of that size, the part a screen that
# grew has gained.
desktop_pixels() {  # IMAGE WIDTHxHEIGHT [OLD_WIDTHxOLD_HEIGHT]
    local outside=()
    [ $# -lt 3 ] || outside=(-fill black -draw "rectangle 0,0 $((${3%x*} - 1)),$((${3#*x} - 1))")
    convert "$1" -crop "$2+0+0" +repage -alpha off -fill black +opaque "$desktop_colour" \
        -fill white -opaque "$desktop_colour" "${outside[@]}" -format '%[fx:round(mean*w*h)]' info:
}

# A window that has just grown shows its new part once the next frame is swapped.
no_desktop_showing() {  # WIDTHxHEIGHT
    local shot=$E2E_WORK/screen-$1.png count
    e2e_screenshot "$shot"
    count=$(desktop_pixels "$shot" "$1")
    [ "$count" -eq 0 ] && return 0
    e2e_log "$count pixels of the desktop show at $1"
    cp "$shot" "$E2E_WORK/uncovered-$1.png"
    return 1
}

