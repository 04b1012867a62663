// Binding a syslog record to the node that sent it: a node an agent named,
// the management node for the server's own loopback messages, else by
// address and by host name in the order the matching policy gives.
#include "syslog-resolver-cache.h"

#include <ovcore-comm-syslog.h>
#include <ovcore-objects-classes.h>
#include <ovcore-objects-lookup-address.h>
#include <ovcore-objects-lookup.h>
#include <ovcore-objects.h>

#include <ovlog.h>
#include <ovsrvflags.h>
#include <ovunicode.h>

static std::shared_ptr<Node> NodeById(uint32_t id)
{
   return std::static_pointer_cast<Node>(FindObjectById(id, OBJECT_NODE));
}

static std::shared_ptr<Node> NodeByAddress(int32_t zoneUIN, const InetAddress &address)
{
   return FindNodeByIP(zoneUIN, (g_flags & AF_TRAP_SOURCES_IN_ALL_ZONES) != 0, address);
}

bool SyslogMessage::bindToNode(int nodeMatchingPolicy)
{
   if (ovlog_get_debug_level_tag(SYSLOG_DEBUG_TAG) >= 6)
      ovlog_debug_tag(SYSLOG_DEBUG_TAG, 6, L"SyslogRecord::bindToNode(): addr=%ls zoneUIN=%d", m_sourceAddress.toString().cstr(),
                      m_zoneUIN);
   std::shared_ptr<Node> node;
   if (m_sourceObjectId != 0)
   {
      ovlog_debug_tag(SYSLOG_DEBUG_TAG, 6, L"SyslogRecord::bindToNode(): node ID explicitly set to %u", m_sourceObjectId);
      node = NodeById(m_sourceObjectId);
   }
   else if (m_sourceAddress.isLoopback() && (m_zoneUIN == 0))
   {
      ovlog_debug_tag(SYSLOG_DEBUG_TAG, 6,
                      L"SyslogRecord::bindToNode(): source is loopback in default zone, binding to management node (ID %u)", g_dwMgmtNode);
      node = NodeById(g_dwMgmtNode);
   }
   else if (nodeMatchingPolicy == 0)
   {
      node = NodeByAddress(m_zoneUIN, m_sourceAddress);
      if (node == nullptr)
         node = FindNodeByHostName(m_hostName, m_zoneUIN);
   }
   else
   {
      node = FindNodeByHostName(m_hostName, m_zoneUIN);
      if (node == nullptr)
         node = NodeByAddress(m_zoneUIN, m_sourceAddress);
   }

   m_node = node;
   if (node == nullptr)
   {
      if (m_hostName[0] == 0)
         m_sourceAddress.toStringA(m_hostName);
      m_sourceObjectId = 0;
      return false;
   }
   node->incSyslogMessageCount();
   m_sourceObjectId = node->getId();
   m_zoneUIN = node->getZoneUIN();
   if (m_hostName[0] == 0)
      wchar_to_utf8(node->getName(), -1, m_hostName, sizeof(m_hostName));
   return true;
}
