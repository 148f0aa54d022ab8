# A sample door that only callers of level 90 or more reach.
. ./caller.sh
printf '\r\n  Welcome to the sysop tools. There are none yet.\r\n  Press Enter. '
caller_line _
