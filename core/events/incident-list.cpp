// The list of open incidents by identifier, with the incident that owns each linked alarm, so
// that an alarm belongs to one incident at most.
#include "incident-list.h"

IncidentList g_incidentList;

void IncidentList::add(const std::shared_ptr<Incident> &incident)
{
   std::lock_guard<std::mutex> lock(m_mutex);
   m_incidents[incident->getId()] = incident;
   for (uint32_t alarmId : incident->getLinkedAlarms())
      m_alarmOwners.emplace(alarmId, incident->getId());
}

void IncidentList::remove(uint32_t incidentId)
{
   std::lock_guard<std::mutex> lock(m_mutex);
   m_incidents.erase(incidentId);
   for (auto it = m_alarmOwners.begin(); it != m_alarmOwners.end();)
      it = (it->second == incidentId) ? m_alarmOwners.erase(it) : std::next(it);
}

std::shared_ptr<Incident> IncidentList::get(uint32_t incidentId)
{
   std::lock_guard<std::mutex> lock(m_mutex);
   auto it = m_incidents.find(incidentId);
   return (it != m_incidents.end()) ? it->second : nullptr;
}

std::shared_ptr<Incident> IncidentList::findByAlarmId(uint32_t alarmId)
{
   std::lock_guard<std::mutex> lock(m_mutex);
   auto owner = m_alarmOwners.find(alarmId);
   if (owner == m_alarmOwners.end())
      return nullptr;
   auto it = m_incidents.find(owner->second);
   return (it != m_incidents.end()) ? it->second : nullptr;
}

uint32_t IncidentList::claimAlarm(uint32_t alarmId, uint32_t incidentId)
{
   std::lock_guard<std::mutex> lock(m_mutex);
   auto owner = m_alarmOwners.emplace(alarmId, incidentId).first;
   return (owner->second != incidentId) ? owner->second : 0;
}

void IncidentList::releaseAlarm(uint32_t alarmId, uint32_t incidentId)
{
   std::lock_guard<std::mutex> lock(m_mutex);
   auto owner = m_alarmOwners.find(alarmId);
   if ((owner != m_alarmOwners.end()) && (owner->second == incidentId))
      m_alarmOwners.erase(owner);
}

std::vector<std::shared_ptr<Incident>> IncidentList::snapshot()
{
   std::lock_guard<std::mutex> lock(m_mutex);
   std::vector<std::shared_ptr<Incident>> incidents;
   incidents.reserve(m_incidents.size());
   for (const auto &entry : m_incidents)
      incidents.push_back(entry.second);
   return incidents;
}

int IncidentList::size()
{
   std::lock_guard<std::mutex> lock(m_mutex);
   return static_cast<int>(m_incidents.size());
}

void IncidentList::clear()
{
   std::lock_guard<std::mutex> lock(m_mutex);
   m_incidents.clear();
   m_alarmOwners.clear();
}
