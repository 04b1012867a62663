// The circuit's automatic binding poll: filter 0 decides for every
// interface of the server whether it is a member, in the binding frame
// every owner's poll runs in. Interfaces are bound without the binding
// checks of other owners: a circuit takes any interface.
#include "ovcore-classes-circuit.h"

#include "ovcore-classes-interface.h"
#include "ovcore-events-builder.h"
#include "ovcore-events-codes.h"
#include "ovcore-objects-indexes.h"

#include <ovlog.h>
#include <ovsl-vm.h>

static const wchar_t CIRCUIT_POLL_TAG[] = L"poll.autobind";

void Circuit::autobindPoll(PollerInfo *poller, ClientSession *session, uint32_t requestId)
{
   runAutoBindPoll(this, &autobindPollState(), poller, session, requestId, L"circuit", [this] { bindInterfacesByFilter(); });
}

void Circuit::postBindingEvent(uint32_t code, const NetObj &iface)
{
   const auto &member = static_cast<const Interface &>(iface);
   EventBuilder(code, GetSystemEventSourceId())
       .param(L"interfaceId", member.getId(), EventBuilder::OBJECT_ID_FORMAT)
       .param(L"interfaceName", member.getName())
       .param(L"circuitId", id, EventBuilder::OBJECT_ID_FORMAT)
       .param(L"circuitName", name)
       .param(L"nodeId", member.getParentNodeId(), EventBuilder::OBJECT_ID_FORMAT)
       .param(L"nodeName", member.getParentNodeName().cstr())
       .post();
}

void Circuit::bindInterface(const std::shared_ptr<NetObj> &iface)
{
   sendPollerMsg(L"   Binding interface %ls\r\n", iface->getName());
   ovlog_debug_tag(CIRCUIT_POLL_TAG, 4, L"Circuit::autobindPoll(): binding interface \"%ls\" [%u] to circuit \"%ls\" [%u]",
                   iface->getName(), iface->getId(), name, id);
   if (!linkObjects(self(), iface))
      return;
   postBindingEvent(SYS_CIRCUIT_AUTOBIND, *iface);
   calculateCompoundStatus(false);
}

void Circuit::unbindInterface(const std::shared_ptr<NetObj> &iface)
{
   sendPollerMsg(L"   Removing interface %ls\r\n", iface->getName());
   ovlog_debug_tag(CIRCUIT_POLL_TAG, 4, L"Circuit::autobindPoll(): removing interface \"%ls\" [%u] from circuit \"%ls\" [%u]",
                   iface->getName(), iface->getId(), name, id);
   unlinkObjects(self(), iface);
   postBindingEvent(SYS_CIRCUIT_AUTOUNBIND, *iface);
   calculateCompoundStatus(false);
}

void Circuit::bindInterfacesByFilter()
{
   if (!isAutoBindEnabled(0))
   {
      sendPollerMsg(L"Automatic object binding is disabled\r\n");
      return;
   }
   std::unique_ptr<SharedObjectArray<NetObj>> interfaces =
       g_idxObjectById.getObjects([](NetObj *object) { return object->getObjectClass() == OBJECT_INTERFACE; });
   bool unbindEnabled = isAutoUnbindEnabled(0);
   OVSL_VM *vm = nullptr;
   for (const std::shared_ptr<NetObj> &iface : *interfaces)
   {
      if (iface->isDeleteInitiated())
         continue;
      // The child list is looked at only for a decision that can change it.
      int decision = isApplicable(&vm, iface, nullptr, 0, this);
      if ((decision == AUTOBIND_BIND) && !isDirectChild(iface->getId()))
         bindInterface(iface);
      else if ((decision == AUTOBIND_UNBIND) && unbindEnabled && isDirectChild(iface->getId()))
         unbindInterface(iface);
   }
   delete vm;
}
