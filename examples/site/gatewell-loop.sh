#!/bin/sh
# The outer loop: starts Gatewell, runs the door it hands over (errorlevel 200) and starts it
# again, until the caller leaves (100) or the door kit ends the call (0 to 5).
#   GATEWELL  the program (default: gatewell on the PATH)
#   NODE      this node's number: picks the node's drop file (as TASK) and keeps the
#             nodes' temporary batch files apart
#   DOORDIR   the "DoorDir" of door.cfg, when it has one: the temporary batch file lies there
# Any further arguments go to Gatewell, e.g. /S:MENU /H /R.
trap : INT QUIT
GATEWELL=${GATEWELL:-gatewell}
NODE=${NODE:-1}
DOORDIR=${DOORDIR:-.}
# The door kit takes its node from TASK: without it, node 2 would read node 1's DORINFO1.DEF.
TASK=${TASK:-$NODE}
export TASK
while :; do
  "$GATEWELL" /L:DOORS.LST "/N:$NODE" "$@"
  level=$?
  if [ "$level" -ne 200 ]; then
    exit 0
  fi
  (cd "$DOORDIR" && sh "./temp$NODE.bat")
done
