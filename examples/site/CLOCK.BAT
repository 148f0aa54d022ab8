# A sample door: the time on the BBS.
. ./caller.sh
printf '\r\n  It is %s here.\r\n\r\n  Press Enter to go back to the menu. ' \
  "$(date '+%H:%M on %A, %d %B %Y')"
caller_line _
