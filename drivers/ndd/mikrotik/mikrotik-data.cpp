// A MikroTik node's gauge map: gauge names to the OID of each gauge's
// value, read from the gauge table at every configuration poll and, between
// polls, once an hour when a metric is looked up.
#include "mikrotik.h"

#include <ndd-clock.h>
#include <ndd-snmp-walk.h>
#include <ovlog.h>
#include <ovsnmp-codes.h>
#include <ovsnmp-request.h>

namespace
{
const time_t GAUGE_MAP_LIFETIME = 3600; // seconds
const size_t GAUGE_COLUMN = 12;         // 0-based position of the column element
} // namespace

MikrotikDriverData::MikrotikDriverData() : m_lastUpdate(0)
{
}

// The value's OID text is kept whole, however long the row index makes it.
void MikrotikDriverData::refreshGauges(SNMP_Transport *transport)
{
   m_gauges.clear();
   uint32_t rc = SnmpWalk(transport, {1, 3, 6, 1, 4, 1, 14988, 1, 1, 3, 100, 1, 2}, [this](SNMP_Variable *v) {
      const SNMP_ObjectId &row = v->getName();
      if (row.length() > GAUGE_COLUMN)
      {
         std::vector<uint32_t> value(row.value(), row.value() + row.length());
         value[GAUGE_COLUMN] = 3;
         wchar_t name[65];
         v->getValueAsString(name, std::size(name));
         m_gauges[name] = SNMP_ObjectId(value.data(), value.size()).toString().cstr();
      }
      return static_cast<uint32_t>(SNMP_ERR_SUCCESS);
   });
   if (rc == SNMP_ERR_SUCCESS)
      ovlog_debug_tag(DEBUG_TAG_MIKROTIK, 7, L"MikrotikDriverData::updateDeviceInfoInternal: updated device information successfully");
   m_lastUpdate = NddTime();
}

void MikrotikDriverData::updateGauges(SNMP_Transport *transport)
{
   m_lock.lock();
   refreshGauges(transport);
   m_lock.unlock();
}

bool MikrotikDriverData::findGaugeOid(SNMP_Transport *transport, const wchar_t *name, std::wstring *oid)
{
   m_lock.lock();
   if (m_lastUpdate == 0 || NddTime() - m_lastUpdate > GAUGE_MAP_LIFETIME)
      refreshGauges(transport);
   auto gauge = m_gauges.find(name);
   bool found = gauge != m_gauges.end();
   if (found)
      *oid = gauge->second;
   m_lock.unlock();
   return found;
}

std::vector<std::wstring> MikrotikDriverData::gaugeNames()
{
   m_lock.lock();
   std::vector<std::wstring> names;
   for (const auto &gauge : m_gauges)
      names.push_back(gauge.first);
   m_lock.unlock();
   return names;
}
