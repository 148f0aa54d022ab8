# A sample door: the outer loop runs this with sh after Gatewell ends with 200.
set -- "A journey of a thousand doors begins with a single keypress." \
  "You will find what you seek in the next menu." \
  "Today is a good day to dial in."
n=$(( $(date +%s) % 3 + 1 ))
eval "cookie=\${$n}"
printf '\n  Your fortune: %s\n\n  Press Enter to go back to the menu. ' "$cookie"
read -r _
