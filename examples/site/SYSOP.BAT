# A sample door that only callers of level 100 or more reach.
printf '\n  Welcome to the sysop tools. There are none yet.\n  Press Enter. '
read -r _
