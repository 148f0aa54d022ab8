# A sample door: guess a number from 1 to 20 in five tries.
secret=$(( $(date +%s) % 20 + 1 ))
tries=0
printf '\n  I am thinking of a number from 1 to 20.\n'
while [ "$tries" -lt 5 ]; do
  tries=$((tries + 1))
  printf '  Guess %d: ' "$tries"
  read -r guess || exit 0
  case $guess in
    ''|*[!0-9]*) printf '  That is no number.\n'; continue ;;
  esac
  if [ "$guess" -eq "$secret" ]; then printf '  Right!\n'; break; fi
  if [ "$guess" -lt "$secret" ]; then printf '  Higher.\n'; else printf '  Lower.\n'; fi
done
printf '  It was %d. Press Enter to go back to the menu. ' "$secret"
read -r _
