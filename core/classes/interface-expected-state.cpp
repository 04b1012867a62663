// The expected states of interfaces as scripts name them, shared by the
// interface class's setter and the function that sets an interface's state.
#include "ovcore-classes-interface-script.h"

#include <ovsl-value.h>

#include <cwchar>

namespace
{
// Indexed by the state's code: up 0, down 1, ignore 2; 3 is the automatic state no script names.
const wchar_t *const EXPECTED_STATE_NAMES[] = {L"UP", L"DOWN", L"IGNORE", L"UNKNOWN"};
constexpr int NAMED_STATES = 3;
}

int ExpectedInterfaceStateOf(OVSL_Value *value)
{
   if (value->isInteger())
   {
      uint32_t code = value->getValueAsUInt32();
      return (code < NAMED_STATES) ? static_cast<int>(code) : -1;
   }
   for (int state = 0; state < NAMED_STATES; state++)
      if (wcscasecmp(value->getValueAsCString(), EXPECTED_STATE_NAMES[state]) == 0)
         return state;
   return -1;
}

const wchar_t *ExpectedInterfaceStateName(int state)
{
   return EXPECTED_STATE_NAMES[state & 3];
}
