#!/bin/sh
# The outer loop: starts Gatewell, runs the door it hands over (errorlevel 200) and starts it
# again, until the caller leaves (100) or the door kit ends the call (0 to 5).
#   GATEWELL  the program (default: gatewell on the PATH)
#   NODE      this node's number, so that nodes do not share a temporary batch file
# Any further arguments go to Gatewell, e.g. /S:MENU /H /R.
GATEWELL=${GATEWELL:-gatewell}
NODE=${NODE:-1}
while :; do
  "$GATEWELL" /L:DOORS.LST "/N:$NODE" "$@"
  level=$?
  if [ "$level" -ne 200 ]; then
    exit 0
  fi
  sh "./temp$NODE.bat"
done
