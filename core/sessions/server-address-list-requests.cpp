// The server's address lists read and replaced whole by clients with the
// server configuration right, and the reset of the discovery poller.
#include "server-address-list-requests.h"

#include "ovcore-security-system-rights.h"
#include "ovcore-sessions.h"
#include "ovcore-topology-address-lists.h"
#include "ovcore-topology-discovery.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovrcc.h>

#include <memory>

namespace
{
constexpr uint32_t COMPONENT_DISCOVERY_POLLER = 1;
} // namespace

void HandleGetAddrList(ClientSession &session, const OVCPMessage &request)
{
   if (!session.hasSystemAccessRights(SYSTEM_ACCESS_SERVER_CONFIG))
   {
      session.sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }
   std::unique_ptr<ObjectArray<InetAddressListElement>> list(LoadServerAddressList(request.getFieldAsInt32(VID_ADDR_LIST_TYPE)));
   if (list == nullptr)
   {
      session.sendResult(request.getId(), RCC_DB_FAILURE);
      return;
   }
   OVCPMessage response(CMD_REQUEST_COMPLETED, request.getId());
   response.setField(VID_RCC, RCC_SUCCESS);
   response.setField(VID_NUM_RECORDS, static_cast<uint32_t>(list->size()));
   for (int i = 0; i < list->size(); i++)
      list->get(i)->fillMessage(&response, VID_LIST_BASE + static_cast<uint32_t>(i) * 10);
   session.sendMessage(response);
}

void HandleSetAddrList(ClientSession &session, const OVCPMessage &request)
{
   int32_t listType = request.getFieldAsInt32(VID_ADDR_LIST_TYPE);
   if (!session.hasSystemAccessRights(SYSTEM_ACCESS_SERVER_CONFIG))
   {
      session.writeAuditLog(L"SYSCFG", false, 0, L"Access denied on modify address list %d", listType);
      session.sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }
   if (!UpdateAddressListFromMessage(request))
   {
      session.sendResult(request.getId(), RCC_DB_FAILURE);
      return;
   }
   session.writeAuditLog(L"SYSCFG", true, 0, L"Address list %d modified", listType);
   if (listType == ADDRESS_LIST_TOPOLOGY_EXCLUDED)
      ReloadTopologyExcludedSubnets();
   session.sendResult(request.getId(), RCC_SUCCESS);
}

void HandleResetComponent(ClientSession &session, const OVCPMessage &request)
{
   if (!session.hasSystemAccessRights(SYSTEM_ACCESS_SERVER_CONFIG))
   {
      session.sendResult(request.getId(), RCC_ACCESS_DENIED);
      return;
   }
   if (request.getFieldAsUInt32(VID_COMPONENT_ID) != COMPONENT_DISCOVERY_POLLER)
   {
      session.sendResult(request.getId(), RCC_INVALID_ARGUMENT);
      return;
   }
   ResetDiscoveryPoller();
   session.sendResult(request.getId(), RCC_SUCCESS);
}
