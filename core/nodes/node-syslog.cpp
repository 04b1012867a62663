// What the syslog processor keeps on a node: the code page of its messages.
#include "ovcore-nodes-node.h"

std::string Node::getSyslogCodepage() const
{
   LockGuard guard(m_mutex);
   return m_syslogCodepage;
}

// At most 15 bytes, as the setting of the server's default.
void Node::setSyslogCodepage(const char *codepage)
{
   LockGuard guard(m_mutex);
   m_syslogCodepage.assign((codepage != nullptr) ? codepage : "", 0, 15);
}
