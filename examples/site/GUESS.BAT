# A sample door: guess a number from 1 to 20 in five tries.
. ./caller.sh
secret=$(( $(date +%s) % 20 + 1 ))
tries=0
printf '\r\n  I am thinking of a number from 1 to 20.\r\n'
while [ "$tries" -lt 5 ]; do
  tries=$((tries + 1))
  printf '  Guess %d: ' "$tries"
  caller_line guess || exit 0
  case $guess in
    ''|*[!0-9]*) printf '  That is no number.\r\n'; continue ;;
  esac
  if [ "$guess" -eq "$secret" ]; then printf '  Right!\r\n'; break; fi
  if [ "$guess" -lt "$secret" ]; then printf '  Higher.\r\n'; else printf '  Lower.\r\n'; fi
done
printf '  It was %d. Press Enter to go back to the menu. ' "$secret"
caller_line _
