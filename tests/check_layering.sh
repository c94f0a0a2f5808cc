#!/bin/sh
# The suite's code never includes the simulated PC's headers, and nothing
# outside the platform layer touches port or memory hardware directly.
cd "$1" || exit 2
bad=$(grep -rlE '#include +"(sim/|\.\./platform/sim|platform/sim)' --include='*.cpp' --include='*.h' \
      inc qrl shell display videoin decoder_regs debugger primlib primlib3d quibran zelaudio zellb b6xid utilities \
      2>/dev/null)
if [ -n "$bad" ]; then
  echo "files outside platform/ and tests/ include the simulated PC:"
  echo "$bad"
  exit 1
fi
echo "layering ok"
