// The switches of the script class "DataCollectionTarget": each clears its "disabled" bit of the
// object's flag word for a true argument and sets it for anything else.
#include "dctarget-methods.h"

#include "ovcore-objects-pollable.h"

namespace
{
constexpr wchar_t ENABLE_STATUS_POLLING[] = L"enableStatusPolling";
constexpr wchar_t ENABLE_CONFIGURATION_POLLING[] = L"enableConfigurationPolling";
constexpr wchar_t ENABLE_DATA_COLLECTION[] = L"enableDataCollection";

// The data collection bit is the one of every collecting object, beside the two polling bits.
constexpr uint32_t DISABLE_DATA_COLLECTION = 0x4;

const NetObjMethod s_switchMethods[] = {
    {"enableConfigurationPolling", FlagSwitch<OF_DISABLE_CONFIGURATION_POLL, ENABLE_CONFIGURATION_POLLING>, 1},
    {"enableDataCollection", FlagSwitch<DISABLE_DATA_COLLECTION, ENABLE_DATA_COLLECTION>, 1},
    {"enableStatusPolling", FlagSwitch<OF_DISABLE_STATUS_POLL, ENABLE_STATUS_POLLING>, 1},
};
} // namespace

NetObjMethodGroup DCTargetSwitchMethods()
{
   return GroupOf(s_switchMethods);
}
