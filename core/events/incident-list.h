// The index of active incidents, by ID, and which active incident holds
// each alarm. The alarm map lives under the index mutex, so asking which
// incident holds an alarm never reads an incident's alarm list while its
// owner changes it.
//
// Thread-safety: one mutex guards both maps; callers may hold an
// incident's lock, never the other way round.
#pragma once

#include "ovcore-events-incidents.h"

#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

inline constexpr wchar_t INCIDENT_DEBUG_TAG[] = L"incident";

class IncidentList
{
 public:
   // The incident with the alarms it holds.
   void add(const std::shared_ptr<Incident> &incident);
   // The incident and every alarm claimed for it.
   void remove(uint32_t incidentId);
   std::shared_ptr<Incident> get(uint32_t incidentId);
   std::shared_ptr<Incident> findByAlarmId(uint32_t alarmId);
   // Records the alarm as the incident's unless another incident holds it;
   // answers the other incident's ID then, else 0.
   uint32_t claimAlarm(uint32_t alarmId, uint32_t incidentId);
   void releaseAlarm(uint32_t alarmId, uint32_t incidentId);
   // In ID order.
   std::vector<std::shared_ptr<Incident>> snapshot();
   int size();
   void clear();

 private:
   std::mutex m_mutex;
   std::map<uint32_t, std::shared_ptr<Incident>> m_incidents;
   std::unordered_map<uint32_t, uint32_t> m_alarmOwners;
};

extern IncidentList g_incidentList;
