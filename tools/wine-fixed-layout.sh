#!/usr/bin/env bash
# Wine's loader with the address-space layout fixed (no randomisation), for every Wine program
# the tools and tests start. Debian's loader is linked at 0x7d000000 and comes without Wine's
# preloader, so nothing keeps the user shared data's fixed address, 0x7ffe0000, free: the kernel
# puts the loader's heap anywhere in the gigabyte after it, and about once in a few thousand
# starts the heap already covers that address when Wine maps it ("failed to map the shared user
# data: c0000018"), and the program ends with status 1 before it runs. Unrandomised, the heap
# starts right after the loader, tens of megabytes below. Children inherit the setting.
exec setarch "$(uname -m)" --addr-no-randomize "$VORLANE_WINE_LOADER" "$@"
