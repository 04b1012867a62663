// Binding a syslog record to the node that sent it: a node an agent named,
// the management node for the server's own loopback messages, else by
// address and by host name in the order the matching policy gives. The
// node itself comes through the binder the nodes install.
#include "syslog-resolver-cache.h"

#include <ovcore-comm-syslog.h>
#include <ovcore-objects.h>

#include <ovlog.h>
#include <ovunicode.h>

static SyslogSenderBinder s_senderBinder = nullptr;

void SetSyslogSenderBinder(SyslogSenderBinder binder)
{
   s_senderBinder = binder;
}

static uint32_t SenderIdOf(const SyslogMessage &record, int nodeMatchingPolicy)
{
   if (record.getSourceObjectId() != 0)
   {
      ovlog_debug_tag(SYSLOG_DEBUG_TAG, 6, L"SyslogRecord::bindToNode(): node ID explicitly set to %u", record.getSourceObjectId());
      return record.getSourceObjectId();
   }
   if (record.getSourceAddress().isLoopback() && (record.getZoneUIN() == 0))
   {
      ovlog_debug_tag(SYSLOG_DEBUG_TAG, 6,
                      L"SyslogRecord::bindToNode(): source is loopback in default zone, binding to management node (ID %u)", g_dwMgmtNode);
      return g_dwMgmtNode;
   }
   if (nodeMatchingPolicy == 0)
   {
      uint32_t nodeId = FindSyslogSenderIdByAddress(record.getZoneUIN(), record.getSourceAddress());
      return (nodeId != 0) ? nodeId : FindNodeIdByHostName(record.getHostName(), record.getZoneUIN());
   }
   uint32_t nodeId = FindNodeIdByHostName(record.getHostName(), record.getZoneUIN());
   return (nodeId != 0) ? nodeId : FindSyslogSenderIdByAddress(record.getZoneUIN(), record.getSourceAddress());
}

bool SyslogMessage::bindToNode(int nodeMatchingPolicy)
{
   if (ovlog_get_debug_level_tag(SYSLOG_DEBUG_TAG) >= 6)
      ovlog_debug_tag(SYSLOG_DEBUG_TAG, 6, L"SyslogRecord::bindToNode(): addr=%ls zoneUIN=%d", m_sourceAddress.toString().cstr(),
                      m_zoneUIN);
   uint32_t nodeId = SenderIdOf(*this, nodeMatchingPolicy);
   SyslogSender sender = (s_senderBinder != nullptr) ? s_senderBinder(nodeId) : SyslogSender();

   m_node = sender.node;
   if (sender.node == nullptr)
   {
      if (m_hostName[0] == 0)
         m_sourceAddress.toStringA(m_hostName);
      m_sourceObjectId = 0;
      return false;
   }
   m_sourceObjectId = nodeId;
   m_zoneUIN = sender.zoneUIN;
   m_senderCodepage = std::move(sender.codepage);
   if (m_hostName[0] == 0)
      wchar_to_utf8(sender.name.c_str(), -1, m_hostName, sizeof(m_hostName));
   return true;
}
