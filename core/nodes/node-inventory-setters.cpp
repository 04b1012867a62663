// The inventory texts and polling settings of a node that scripts set: each change is made under
// the node's mutex, so a poll reading the field sees the old or the new value, never half of one.
#include "ovcore-nodes-node.h"

namespace
{
template <typename Value, typename Field> void Replace(Mutex &mutex, Field *field, const Value &value)
{
   LockGuard guard(mutex);
   *field = value;
}
} // namespace

// Inventory and polling settings that scripts change: each replaces the
// value under the node's mutex and marks the node's properties changed.
// A null text clears the field.
void Node::setVendor(const wchar_t *vendor)
{
   Replace(m_mutex, &m_system.vendor, SharedString(vendor));
   setModified(CHANGE_NODE_PROPERTIES);
}

void Node::setProductName(const wchar_t *productName)
{
   Replace(m_mutex, &m_system.productName, SharedString(productName));
   setModified(CHANGE_NODE_PROPERTIES);
}

void Node::setProductVersion(const wchar_t *productVersion)
{
   Replace(m_mutex, &m_system.productVersion, SharedString(productVersion));
   setModified(CHANGE_NODE_PROPERTIES);
}

void Node::setProductCode(const wchar_t *productCode)
{
   Replace(m_mutex, &m_system.productCode, SharedString(productCode));
   setModified(CHANGE_NODE_PROPERTIES);
}

void Node::setSerialNumber(const wchar_t *serialNumber)
{
   Replace(m_mutex, &m_system.serialNumber, SharedString(serialNumber));
   setModified(CHANGE_NODE_PROPERTIES);
}

void Node::setExpectedCapabilities(uint64_t capabilities)
{
   Replace(m_mutex, &m_expectedCapabilities, capabilities);
   setModified(CHANGE_NODE_PROPERTIES);
}

void Node::setIfXTableUsageMode(uint16_t mode)
{
   Replace(m_mutex, &m_snmp.useIfXTable, mode);
   setModified(CHANGE_NODE_PROPERTIES);
}
