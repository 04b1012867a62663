// The link-layer peers an operator sets or clears by hand: both interfaces
// must be changeable, and clearing one side clears the other.
#include "interface-peer-requests.h"

#include "readable-object.h"

#include "ovcore-classes-accesspoint.h"
#include "ovcore-classes-interface.h"
#include "ovcore-objects-access-rights.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-sessions.h"
#include "stored-object-change.h"

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>

#include <memory>

namespace
{
constexpr wchar_t PEER_SET_DENIED[] = L"Access denied on setting peer interface";

std::shared_ptr<Interface> FindChangeableInterface(ClientSession &session, uint32_t id, uint32_t *rcc, const wchar_t *deniedAuditText)
{
   return std::static_pointer_cast<Interface>(
       FindObjectForAccess(session, id, OBJECT_INTERFACE, OBJECT_ACCESS_MODIFY, rcc, deniedAuditText));
}

// The peer cleared, or null when there is none.
std::shared_ptr<NetObj> ClearPeerObject(uint32_t peerId)
{
   std::shared_ptr<NetObj> peer = FindObjectById(peerId, {OBJECT_INTERFACE, OBJECT_ACCESSPOINT});
   if (peer == nullptr)
      return nullptr;
   if (peer->getObjectClass() == OBJECT_INTERFACE)
      static_cast<Interface &>(*peer).clearPeer();
   else
      static_cast<AccessPoint &>(*peer).clearPeer();
   return peer;
}
} // namespace

void HandleUpdatePeerInterface(ClientSession &session, const OVCPMessage &request)
{
   uint32_t rcc;
   std::shared_ptr<Interface> local =
       FindChangeableInterface(session, request.getFieldAsUInt32(VID_LOCAL_INTERFACE_ID), &rcc, PEER_SET_DENIED);
   std::shared_ptr<Interface> peer;
   if (local != nullptr)
      peer = FindChangeableInterface(session, request.getFieldAsUInt32(VID_PEER_INTERFACE_ID), &rcc, PEER_SET_DENIED);
   if (peer != nullptr)
   {
      // Their former peers are cleared with the link.
      std::shared_ptr<NetObj> formerOfLocal = FindObjectById(local->getPeerInterfaceId(), OBJECT_INTERFACE);
      std::shared_ptr<NetObj> formerOfPeer = FindObjectById(peer->getPeerInterfaceId(), OBJECT_INTERFACE);
      if (Interface::setPeerInterface(local, peer))
      {
         session.writeAuditLog(L"OBJECTS", true, local->getId(), L"Peer interface set to %ls [%u]", peer->getName(), peer->getId());
         session.writeAuditLog(L"OBJECTS", true, peer->getId(), L"Peer interface set to %ls [%u]", local->getName(), local->getId());
         rcc = StoredChangeResult(local, {peer, formerOfLocal, formerOfPeer});
      }
      else
      {
         rcc = RCC_INVALID_OBJECT_ID;
      }
   }
   session.sendResult(request.getId(), rcc);
}

void HandleClearPeerInterface(ClientSession &session, const OVCPMessage &request)
{
   uint32_t rcc;
   std::shared_ptr<Interface> iface =
       FindChangeableInterface(session, request.getFieldAsUInt32(VID_INTERFACE_ID), &rcc, L"Access denied on clearing interface peer");
   if (iface != nullptr)
   {
      std::shared_ptr<NetObj> peer = ClearPeerObject(iface->getPeerInterfaceId());
      iface->clearPeer();
      session.writeAuditLog(L"OBJECTS", true, iface->getId(), L"Interface peer information cleared");
      rcc = StoredChangeResult(iface, {peer});
   }
   session.sendResult(request.getId(), rcc);
}
