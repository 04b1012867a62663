// Element release with a bounded nesting depth (see container-release.h).
#include "container-release.h"
#include <utility>
#include <vector>

// Deep enough that ordinary data never waits in the queue.
static const int MAX_RELEASE_DEPTH = 256;

typedef std::vector<std::pair<OVSL_ValueManager *, OVSL_Value *>> PendingValues;

// The queue exists only while deep values wait: a thread-local object with a
// destructor would be registered with the C library on first use, and that
// registration aborts the process when it comes while a script that ran out
// of memory is being released.
static thread_local int s_depth = 0;
static thread_local PendingValues *s_pending = nullptr;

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
      if (s_pending == nullptr)
         s_pending = new PendingValues();
      s_pending->emplace_back(vm, value);
      return;
   }
   ReleaseNow(vm, value);
   if (s_depth > 0 || s_pending == nullptr)
      return;
   while (!s_pending->empty())
   {
      std::pair<OVSL_ValueManager *, OVSL_Value *> next = s_pending->back();
      s_pending->pop_back();
      ReleaseNow(next.first, next.second);
   }
   delete s_pending;
   s_pending = nullptr;
}
