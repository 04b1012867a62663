// The interface's management status and the name it takes from the
// server's name pattern.
#include "ovcore-classes-interface.h"
#include "ovcore-kernel-configvars.h"
#include "ovcore-events-builder.h"
#include "ovcore-objects-macros.h"
#include "ovcore-objects-lookup.h"

#include <ovlog.h>
#include <ovtext.h>

// Announces a change of management status and builds the interface's name. A status change posts
// one event per parent object, SYS_IF_UNKNOWN when managed and SYS_IF_UNMANAGED otherwise, and
// when the interface becomes unmanaged it can also drop the peer link on both sides, if the
// configuration asks for it. The name comes from a configured pattern and falls back to the name
// passed in.
void Interface::onMgmtStatusChange(bool isManaged, int)
{
   InetAddress address = getFirstIpAddress();
   uint32_t ifIndex = getIfIndex();
   SharedObjectArray<NetObj> *parents = getParents(-1);
   for (int i = 0; i < parents->size(); i++)
      EventBuilder(isManaged ? SYS_IF_UNKNOWN : SYS_IF_UNMANAGED, parents->get(i)->getId())
          .param(L"interfaceObjectId", id)
          .param(L"interfaceName", name)
          .param(L"interfaceIpAddress", address)
          .param(L"interfaceNetMask", static_cast<uint32_t>(address.getMaskBits()))
          .param(L"interfaceIndex", ifIndex)
          .post();
   delete parents;

   if (isManaged || !ConfigReadBoolean(L"Objects.Interfaces.ClearPeerOnUnmanage", false))
      return;
   // The stored id can be that of an access point, so the cast is a checked one and such a peer is
   // passed over; this side is cleared either way.
   auto peer = std::dynamic_pointer_cast<Interface>(FindObjectById(getPeerInterfaceId()));
   if (peer != nullptr)
      peer->clearPeer();
   clearPeer();
}

// The buffer must hold NAME_SIZE characters; longer names are cut. A pattern that is blank, or
// that expands to nothing but blanks, yields ifName unchanged, so the result is empty only if
// ifName is.
void Interface::expandName(const wchar_t *ifName, wchar_t *buffer)
{
   wchar_t pattern[256];
   ConfigReadStr(L"Objects.Interfaces.NamePattern", pattern, 256, L"");
   String trimmedPattern = String(pattern).trimmed();
   if (trimmedPattern.isEmpty())
   {
      wcslcpy(buffer, ifName, NAME_SIZE);
      return;
   }
   StringBuffer expanded = ExpandText(trimmedPattern.cstr(), self(), nullptr, nullptr, nullptr, nullptr, ifName, nullptr, nullptr, nullptr);
   String result = String(expanded.cstr()).trimmed();
   wcslcpy(buffer, result.isEmpty() ? ifName : result.cstr(), NAME_SIZE);
   std::shared_ptr<NetObj> node = getParentNodeObject();
   ovlog_debug_tag(L"poll.conf", 6, L"Interface [%u] on node %ls [%u] name expanded: \"%ls\" -> \"%ls\"", id,
                   (node != nullptr) ? node->getName() : L"<none>", (node != nullptr) ? node->getId() : 0, ifName, buffer);
}
