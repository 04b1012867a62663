// The forced polls of the script class "NetObj": queued on the poller pool, never waited for.
#include "netobj-methods.h"

#include "ovcore-objects-access-rights.h"
#include "ovcore-objects-pollable.h"

namespace
{
// The poll type is a template parameter because a handler's signature has no place for it; each
// table row gets its own instance.
template <uint32_t pollType> int ForcePoll(OVSL_Object *object, int argc, OVSL_Value **argv, OVSL_Value **result, OVSL_VM *vm)
{
   // The queue call is given the shared pointer itself, so the plain reference from TargetOf would
   // not do here.
   const std::shared_ptr<NetObj> &target = OVSL_NetObjClass::objectOf(object);
   if (!IsAllowed(vm, OBJECT_ACCESS_MODIFY, *target))
      return Refuse(vm, result);
   *result = vm->createValue(QueueForcedPoll(target, pollType));
   return OVSL_ERR_SUCCESS;
}

// A further poll type needs just a row here; the handler reads no arguments, hence the zero
// counts.
const NetObjMethod s_pollMethods[] = {
    {"forceAutobindPoll", ForcePoll<POLL_TYPE_AUTOBIND>, 0},
    {"forceConfigurationPoll", ForcePoll<POLL_TYPE_CONFIGURATION>, 0},
    {"forceDiscoveryPoll", ForcePoll<POLL_TYPE_DISCOVERY>, 0},
    {"forceInstanceDiscoveryPoll", ForcePoll<POLL_TYPE_INSTANCE_DISCOVERY>, 0},
    {"forceMapUpdatePoll", ForcePoll<POLL_TYPE_MAP_UPDATE>, 0},
    {"forceRoutingTablePoll", ForcePoll<POLL_TYPE_ROUTING_TABLE>, 0},
    {"forceStatusPoll", ForcePoll<POLL_TYPE_STATUS>, 0},
    {"forceTopologyPoll", ForcePoll<POLL_TYPE_TOPOLOGY>, 0},
};
} // namespace

NetObjMethodGroup NetObjPollMethods()
{
   return GroupOf(s_pollMethods);
}
