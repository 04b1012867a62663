// Containers and the facility-type objects gather targets by filter: in a
// target's configuration poll each of them with automatic binding decides
// whether the target belongs below it. The rules keep no state; a refused
// binding is reported and tried again at the next poll.
#include "../datacoll/autobind-events.h"
#include "ovcore-classes-autobind.h"
#include "ovcore-datacoll-target.h"
#include "ovcore-events-codes.h"
#include "ovcore-objects-indexes.h"
#include "ovcore-objects-binding.h"

#include <ovlog.h>
#include <ovrcc.h>
#include <ovshutdown.h>
#include <ovsl-vm.h>
#include <ovsrvflags.h>


// Selects the containers that have an enabled rule, runs each rule against one target and makes
// the links match the outcome. updateContainerMembership is the entry: it collects candidates
// through the filter below, evaluates each rule, compares the decision with the present
// parent-child link and hands a difference to BindByRule or UnbindByRule. The loop uses the rule
// pointer without a null check, so the filter must go on rejecting objects that have none. Both
// helpers change the link first, then post the event and recalculate the container's status.
static bool IsContainerCandidate(NetObj *object)
{
   switch (object->getObjectClass())
   {
   case OBJECT_CONTAINER:
   case OBJECT_COLLECTOR:
   case OBJECT_FACILITY:
   case OBJECT_POWERDOMAIN:
   case OBJECT_COOLINGZONE:
   case OBJECT_ROOM:
      break;
   default:
      return false;
   }
   AutoBindTarget *rule = GetObjectAsAutoBindTarget(object);
   return !object->isDeleted() && (rule != nullptr) && rule->isAutoBindEnabled(0);
}

// Expects that the target is not yet a direct child, which the caller has checked. Validation can
// still refuse the pair; then there is no link, no event and no status calculation, just a poller
// message and a debug line with the result code.
static void BindByRule(DataCollectionTarget *target, const std::shared_ptr<NetObj> &container)
{
   const wchar_t *className = container->getObjectClassNameW();
   uint32_t rcc = ValidateObjectBinding(*target, *container);
   if (rcc != RCC_SUCCESS)
   {
      target->sendPollerMsg(L"   Cannot bind to %ls %ls (%ls)\r\n", className, container->getName(), BindingRefusal(rcc));
      ovlog_debug_tag(DEBUG_TAG_BIND, 4,
                      L"DataCollectionTarget::updateContainerMembership(): cannot bind object \"%ls\" [%u] to %ls \"%ls\" [%u] (RCC=%u)",
                      target->getName(), target->getId(), className, container->getName(), container->getId(), rcc);
      return;
   }
   target->sendPollerMsg(L"   Binding to %ls %ls\r\n", className, container->getName());
   ovlog_debug_tag(DEBUG_TAG_BIND, 4, L"DataCollectionTarget::updateContainerMembership(): binding object \"%ls\" [%u] to %ls \"%ls\" [%u]",
                   target->getName(), target->getId(), className, container->getName(), container->getId());
   // The container goes first as the parent. The target arrives as a raw pointer, so its shared
   // pointer has to come from shared_from_this.
   NetObj::linkObjects(container, std::static_pointer_cast<NetObj>(target->shared_from_this()));
   PostAutoBindEvent(SYS_CONTAINER_AUTOBIND, *target, L"container", *container);
   container->calculateCompoundStatus(false);
}

static void UnbindByRule(DataCollectionTarget *target, const std::shared_ptr<NetObj> &container)
{
   const wchar_t *className = container->getObjectClassNameW();
   target->sendPollerMsg(L"   Removing from %ls %ls\r\n", className, container->getName());
   ovlog_debug_tag(DEBUG_TAG_BIND, 4,
                   L"DataCollectionTarget::updateContainerMembership(): removing object \"%ls\" [%u] from %ls \"%ls\" [%u]",
                   target->getName(), target->getId(), className, container->getName(), container->getId());
   // Unlinking comes before the status calculation, so that the removed target is no longer among
   // the children by then.
   NetObj::unlinkObjects(container, std::static_pointer_cast<NetObj>(target->shared_from_this()));
   PostAutoBindEvent(SYS_CONTAINER_AUTOUNBIND, *target, L"container", *container);
   container->calculateCompoundStatus(false);
}

void DataCollectionTarget::updateContainerMembership()
{
   if (IsShutdownInProgress() || !IsServerFlagSet(AF_AUTOBIND_ON_CONF_POLL))
      return;
   sendPollerMsg(L"Processing container autobind rules\r\n");
   std::unique_ptr<SharedObjectArray<NetObj>> containers = g_idxObjectById.getObjects(IsContainerCandidate);
   std::shared_ptr<NetObj> target = self();
   for (const std::shared_ptr<NetObj> &container : *containers)
   {
      AutoBindTarget *rule = GetObjectAsAutoBindTarget(container.get());
      // Each rule run may hand back its own VM, which this loop must delete. Starting from null
      // keeps the delete harmless when none was set.
      OVSL_VM *vm = nullptr;
      int decision = rule->isApplicable(&vm, target, nullptr, 0, nullptr);
      delete vm;
      // The link decides whether there is anything to do: a bind decision for a target already
      // below the container changes nothing, and neither does an unbind decision for one that is
      // not there. Unbinding also needs its own option on the rule, so a container can gather
      // targets without ever dropping them here.
      bool isChild = container->isDirectChild(id);
      if ((decision == AUTOBIND_BIND) && !isChild)
         BindByRule(this, container);
      else if ((decision == AUTOBIND_UNBIND) && isChild && rule->isAutoUnbindEnabled(0))
         UnbindByRule(this, container);
   }
}
