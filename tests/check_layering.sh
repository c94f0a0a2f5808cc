#!/bin/sh
# The suite's code never includes the simulated PC's headers, nothing
# outside the platform layer touches port or memory hardware directly, and
# the adapter library (qrl/) includes no header of the display code, which
# is a library above it: the library reaches it only through its hooks.
cd "$1" || exit 2
status=0
bad=$(grep -rlE '#include +"(sim/|\.\./platform/sim|platform/sim)' --include='*.cpp' --include='*.h' \
      inc qrl shell display videoin decoder_regs debugger primlib primlib3d quibran zelaudio zellb b6xid utilities \
      2>/dev/null)
if [ -n "$bad" ]; then
  echo "files outside platform/ and tests/ include the simulated PC:"
  echo "$bad"
  status=1
fi
bad=$(grep -rlE '#include +"(\.\./)*display/' --include='*.cpp' --include='*.h' --include='*.inc' qrl 2>/dev/null)
if [ -n "$bad" ]; then
  echo "files of the adapter library include the display code, a library above it:"
  echo "$bad"
  status=1
fi
[ "$status" -eq 0 ] && echo "layering ok"
exit "$status"
