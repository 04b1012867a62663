// What the single alarm requests share: the alarm a request names (by its
// helpdesk reference where the request accepts one, else by id) and the
// check of the user's rights on the alarm's source object. The alarm
// manager decides everything else, so a refusal here changes nothing.
#pragma once

#include <ovcore-events-alarms.h>

#include <cstdint>
#include <memory>

class ClientSession;
class NetObj;
class OVCPMessage;

// How one kind of request finds its alarm and what it needs on it.
struct AlarmRequestRule
{
   bool acceptsReference;
   // Reading requests also find terminated alarms still stored.
   bool searchDatabase;
   uint64_t objectRights;
   // 0 when the request needs no system right; the system user holds all.
   uint64_t systemRights;
   // Audited refusal, with the object's name for its one %ls; null refuses
   // without a record.
   const wchar_t *deniedAudit;
};

struct AlarmRequestTarget
{
   uint32_t alarmId = 0;
   bool byReference = false;
   wchar_t reference[MAX_ALARM_HELPDESK_REF + 1] = L"";
   std::shared_ptr<NetObj> object;
};

// The alarm and its source object when the user may go ahead; false once
// RCC_INVALID_ALARM_ID or RCC_ACCESS_DENIED was answered.
bool FindAlarmRequestTarget(ClientSession *session, const OVCPMessage &request, const AlarmRequestRule &rule, AlarmRequestTarget *target);
