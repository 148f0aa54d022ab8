# A sample door: the outer loop runs this with sh after Gatewell ends with 200.
. ./caller.sh
set -- "A journey of a thousand doors begins with a single keypress." \
  "You will find what you seek in the next menu." \
  "Today is a good day to dial in."
n=$(( $(date +%s) % 3 + 1 ))
eval "cookie=\${$n}"
printf '\r\n  Your fortune: %s\r\n\r\n  Press Enter to go back to the menu. ' "$cookie"
caller_line _
