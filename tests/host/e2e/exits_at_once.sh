#!/usr/bin/env bash
# Command lines that run no window: each ends at once with exit code 0 and no saver window
# ever appears. The command lines are passed exactly, through the launch helper. A preview
# parent that can never go (the desktop window, HWND_MESSAGE, a message-only window) counts as
# no parent.
source "$(dirname "$0")/lib.sh"
e2e_begin exits_at_once

scr=$(e2e_wine winepath -w "$VORLANE_SCR")
desktop=$(e2e_helper parent_window 0 0 desktop) || e2e_fail "no desktop window handle"

e2e_start_parent 200 100 message-only
message_only=$PARENT
e2e_log "desktop window $desktop, message-only window $message_only"

# %09 is a tab; the program name is what the system would put first.
for line in 'vorlane.scr /p' 'vorlane.scr /p 0' 'vorlane.scr /x' 'vorlane.scr --s' \
    'vorlane.scr %09/s' '"vorlane.scr" //s' 'vorlane.scr -' "vorlane.scr /p $desktop" \
    'vorlane.scr /p -3' "vorlane.scr /p $message_only"; do
    result=$(e2e_helper launch "$scr" "$line" 10000) || e2e_fail "$line: $result"
    e2e_expect "[$line]" "$result" = "exit=0 window=none"
done
