#!/usr/bin/env bash
# Command lines that run no window: each ends at once with exit code 0 and no saver window
# ever appears. The command lines are passed exactly, through the launch helper.
source "$(dirname "$0")/lib.sh"
e2e_begin exits_at_once

scr=$(e2e_wine winepath -w "$VORLANE_SCR")
# %09 is a tab; the program name is what the system would put first.
for line in 'vorlane.scr /p' 'vorlane.scr /p 0' 'vorlane.scr /x' 'vorlane.scr --s' \
    'vorlane.scr %09/s' '"vorlane.scr" //s' 'vorlane.scr -'; do
    result=$(e2e_helper launch "$scr" "$line" 10000) || e2e_fail "$line: $result"
    e2e_expect "[$line]" "$result" = "exit=0 window=none"
done
