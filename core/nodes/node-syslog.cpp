// What the syslog processor keeps on a node: the count of its messages and
// their code page, and the binder that hands a record its node.
#include "ovcore-comm-syslog.h"
#include "ovcore-nodes-node.h"
#include "ovcore-nodes-syslog-binding.h"
#include "ovcore-objects-classes.h"
#include "ovcore-objects-lookup.h"

#include <cstdio>

void Node::incSyslogMessageCount()
{
   LockGuard guard(m_mutex);
   m_received.syslogMessageCount++;
}

uint64_t Node::getSyslogMessageCount() const
{
   LockGuard guard(m_mutex);
   return static_cast<uint64_t>(m_received.syslogMessageCount);
}

std::string Node::getSyslogCodepage() const
{
   LockGuard guard(m_mutex);
   return m_received.syslogCodepage;
}

// At most 15 bytes, as the setting of the server's default.
void Node::setSyslogCodepage(const char *codepage)
{
   LockGuard guard(m_mutex);
   snprintf(m_received.syslogCodepage, sizeof(m_received.syslogCodepage), "%s", (codepage != nullptr) ? codepage : "");
}

static SyslogSender BindSyslogSender(uint32_t nodeId)
{
   auto node = std::static_pointer_cast<Node>(FindObjectById(nodeId, OBJECT_NODE));
   if (node == nullptr)
      return SyslogSender();
   node->incSyslogMessageCount();
   return SyslogSender{node, node->getZoneUIN(), node->getName(), node->getSyslogCodepage()};
}

void InstallSyslogSenderBinder()
{
   SetSyslogSenderBinder(BindSyslogSender);
}
