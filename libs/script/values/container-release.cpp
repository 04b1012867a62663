// Element release with a bounded nesting depth (see container-release.h).
#include "container-release.h"
#include <utility>
#include <vector>

// Deep enough that ordinary data never waits in the queue.
static const int MAX_RELEASE_DEPTH = 256;

static thread_local int s_depth = 0;
static thread_local std::vector<std::pair<OVSL_ValueManager *, OVSL_Value *>> s_pending;

static void ReleaseNow(OVSL_ValueManager *vm, OVSL_Value *value)
{
   s_depth++;
   vm->releaseValue(value);
   s_depth--;
}

void OVSLReleaseNestingValue(OVSL_ValueManager *vm, OVSL_Value *value)
{
   if (s_depth >= MAX_RELEASE_DEPTH)
   {
      s_pending.emplace_back(vm, value);
      return;
   }
   ReleaseNow(vm, value);
   if (s_depth > 0)
      return;
   while (!s_pending.empty())
   {
      std::pair<OVSL_ValueManager *, OVSL_Value *> next = s_pending.back();
      s_pending.pop_back();
      ReleaseNow(next.first, next.second);
   }
}
