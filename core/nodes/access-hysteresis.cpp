// Counting a node access method's answers and silences until its reachability flips, and the
// expiry of a capability the method no longer shows.
#include "access-hysteresis.h"

AccessStep CountAnswer(AccessReachability *state, int32_t required)
{
   if (!state->unreachable)
   {
      state->count = 0;
      return AccessStep::NONE;
   }
   if (++state->count < required)
      return AccessStep::NONE;
   state->unreachable = false;
   state->count = 0;
   return AccessStep::RESTORED;
}

AccessStep CountNoAnswer(AccessReachability *state, int32_t required)
{
   if (state->unreachable)
      return AccessStep::NONE;
   return (++state->count >= required) ? AccessStep::THRESHOLD_REACHED : AccessStep::NONE;
}

void MarkUnreachable(AccessReachability *state)
{
   state->unreachable = true;
   state->count = 0;
}

bool IsCapabilityExpired(const CapabilityExpiry &expiry)
{
   return !expiry.expected && !expiry.nodeUnreachable && (expiry.now > expiry.failTime + static_cast<time_t>(expiry.expiration)) &&
          (expiry.now > expiry.recoveryTime + static_cast<time_t>(expiry.gracePeriod));
}
