# A sample door: the time on the BBS.
printf '\n  It is %s here.\n\n  Press Enter to go back to the menu. ' "$(date '+%H:%M on %A, %d %B %Y')"
read -r _
