// Instance discovery: the methods by which a prototype item finds the
// instances it makes items for (the codes items store and clients send),
// and one instance that discovery accepted.
//
// Thread-safety: constants and a plain value type; whoever holds one guards
// it.
#pragma once

#include <ovstring.h>

#include <cstdint>

#define IDM_NONE 0
#define IDM_AGENT_LIST 1
#define IDM_AGENT_TABLE 2
#define IDM_SNMP_WALK_VALUES 3
#define IDM_SNMP_WALK_OIDS 4
#define IDM_SCRIPT 5
#define IDM_WINPERF 6
#define IDM_WEB_SERVICE 7
#define IDM_INTERNAL_TABLE 8
#define IDM_SMCLP_TARGETS 9
#define IDM_SMCLP_PROPERTIES 10
#define IDM_PUSH 11
#define IDM_OTLP 12

// Its display value and the object it is related to (0 none).
class InstanceDiscoveryData
{
 public:
   InstanceDiscoveryData(const wchar_t *instanceName, uint32_t relatedObject) : m_instanceName(instanceName), m_relatedObject(relatedObject)
   {
   }

   const String &getInstanceName() const { return m_instanceName; }
   uint32_t getRelatedObject() const { return m_relatedObject; }

 private:
   String m_instanceName;
   uint32_t m_relatedObject;
};
