#!/bin/sh
# Gatewell's outer loop: the door command a BBS runs for one caller.
#
#   gatewell-loop.sh NODE DROPFILE [Gatewell options...]
#
#   NODE      this node's number (digits): keeps the nodes' temporary batch files apart and
#             picks the node's DORINFOn.DEF (passed on as /N: and, unless set, as TASK)
#   DROPFILE  the drop file the BBS wrote for this call, or the directory it writes it to
#             (passed on as /D:); "-" names none, so that Gatewell searches for it (BBSDir,
#             then the current directory) or makes a local call by "LocalMode"
#   options   further Gatewell options, e.g. /S:MENU /H /R
#
# Environment: GATEWELL, the program (default: gatewell on the PATH); DOORDIR, the "DoorDir"
# of door.cfg when it has one (the temporary batch file lies there, default: .).
# Without arguments, NODE is taken from the environment (default 1) and DROPFILE is "-".
#
# Starts Gatewell in the current directory; after status 200 it runs the door that Gatewell
# handed over (temp<NODE>.bat) and starts Gatewell again. Any other status ends the loop with
# that status: 100 back to the BBS, 0 to 5 from the door kit (see the README).
trap : INT QUIT
GATEWELL=${GATEWELL:-gatewell}
DOORDIR=${DOORDIR:-.}
if [ "$#" -ge 1 ]; then
  NODE=$1
  shift
fi
NODE=${NODE:-1}
DROPFILE=-
if [ "$#" -ge 1 ]; then
  DROPFILE=$1
  shift
fi
case $NODE in
  '' | *[!0-9]*)
    echo "gatewell-loop.sh: the node must be a number, not \"$NODE\"" >&2
    exit 0
    ;;
esac
# The door kit takes its node from TASK: without it, node 2 would read node 1's DORINFO1.DEF.
TASK=${TASK:-$NODE}
export TASK
# A call that ended inside a door left its temporary batch file: this call has not been in one.
rm -f "$DOORDIR/temp$NODE.bat"
while :; do
  if [ "$DROPFILE" = - ]; then
    "$GATEWELL" /L:DOORS.LST "/N:$NODE" "$@"
  else
    "$GATEWELL" /L:DOORS.LST "/N:$NODE" "/D:$DROPFILE" "$@"
  fi
  level=$?
  if [ "$level" -ne 200 ]; then
    exit "$level"
  fi
  (cd "$DOORDIR" && sh "./temp$NODE.bat")
done
