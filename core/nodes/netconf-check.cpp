// The NETCONF connection check through a proxy agent, which also brings the
// device's capabilities back.
#include "ovcore-comm-agent-connection.h"
#include "ovcore-nodes-netconf-check.h"
#include "ovcore-nodes-node.h"
#include "ovcore-objects-lookup.h"

#include <ovcp-codes.h>
#include <ovcp-fields.h>
#include <ovlog.h>
#include <ovsrv-agent-connection.h>
#include <ovsrv-agent-errors.h>

#include <memory>

// Asks a proxy agent to try a NETCONF connection to a device and reports whether it succeeded. The
// path runs from the proxy node to an agent connection, a password check on that connection, one
// request and its reply. Every step that fails ends the check with false.
#define NETCONF_DEBUG_TAG L"netconf"

static const int16_t NETCONF_QUERY_CONNECTION_CHECK = 1;

// The caller's capabilities list is optional and is replaced only on success; on every false
// return it keeps what it held. False does not tell a missing proxy from a device that refused, as
// the difference is only in the debug log.
bool NetconfCheckConnection(uint32_t proxyId, const InetAddress &address, uint16_t port, const wchar_t *login, const wchar_t *password,
                            uint32_t keyId, StringList *capabilities)
{
   String target = address.toString();
   auto proxy = std::static_pointer_cast<Node>(FindObjectById(proxyId, OBJECT_NODE));
   if (proxy == nullptr)
   {
      ovlog_debug_tag(NETCONF_DEBUG_TAG, 6, L"NetconfCheckConnection(%ls:%u): invalid proxy node ID %u", target.cstr(),
                      static_cast<uint32_t>(port), proxyId);
      return false;
   }
   std::shared_ptr<AgentConnectionEx> connection = proxy->acquireProxyConnection(NETCONF_PROXY);
   if (connection == nullptr)
   {
      ovlog_debug_tag(NETCONF_DEBUG_TAG, 6, L"NetconfCheckConnection(%ls:%u): cannot acquire connection to proxy agent", target.cstr(),
                      static_cast<uint32_t>(port));
      return false;
   }
   // This must come before the request is built and sent, because the request carries the login
   // and password.
   if (!connection->canCarryPassword(password, L"NETCONF connection check"))
      return false;

   OVCPMessage request(CMD_NETCONF_GET, 0, connection->getProtocolVersion());
   SetSSHTargetFields(&request, address, port, login, password, keyId);
   request.setField(VID_AGENT_QUERY_TYPE, NETCONF_QUERY_CONNECTION_CHECK);
   std::unique_ptr<OVCPMessage> reply(connection->customRequest(&request));
   // No reply at all is kept apart from a reply with an error code, which is read from VID_RCC
   // below.
   if (reply == nullptr)
   {
      ovlog_debug_tag(NETCONF_DEBUG_TAG, 6, L"NetconfCheckConnection(%ls:%u): timeout waiting for proxy agent response", target.cstr(),
                      static_cast<uint32_t>(port));
      return false;
   }
   uint32_t rcc = reply->getFieldAsUInt32(VID_RCC);
   if (rcc != ERR_SUCCESS)
   {
      ovlog_debug_tag(NETCONF_DEBUG_TAG, 6, L"NetconfCheckConnection(%ls:%u): agent error %u", target.cstr(), static_cast<uint32_t>(port),
                      rcc);
      return false;
   }
   // The list is read from the reply's own fields: the count from VID_NUM_ELEMENTS, the items from
   // VID_LIST_BASE onwards.
   if (capabilities != nullptr)
      *capabilities = StringList(*reply, VID_LIST_BASE, VID_NUM_ELEMENTS);
   return true;
}
