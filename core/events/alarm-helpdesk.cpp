// The alarm's side of its helpdesk issue: the state and reference, opening,
// setting, closing and unlinking; the issue itself lives behind the
// registered helpdesk link.
#include "alarm-list.h"
#include "ovcore-events-alarm-helpdesk.h"

#include "ovcore-config-tools-helpdesk.h"
#include "ovcore-objects-netobj.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-kernel-generic-client-session.h"

#include <ovlog.h>
#include <ovrcc.h>

#include <cwchar>

// The functions that take an alarm ID or a reference hold the list lock from the lookup to the
// end, so the alarm cannot leave the list in between; the two Alarm methods take no lock
// themselves. Opening an issue or setting a reference moves the state from IGNORED to OPEN,
// closing moves it from OPEN to CLOSED, and unlinking returns it to IGNORED from any state. Each
// change ends in PublishHelpdeskChange.
static const wchar_t ALARM_HELPDESK_TAG[] = L"alarm";

// A null out means that the caller does not want the reference. Otherwise it must have room for
// MAX_ALARM_HELPDESK_REF + 1 characters even for a short text, as wcsncpy fills up the rest with
// zeros.
static void CopyReference(wchar_t *out, const wchar_t *reference)
{
   if (out == nullptr)
      return;
   wcsncpy(out, reference, MAX_ALARM_HELPDESK_REF);
   // wcsncpy writes no terminator when it cuts the text.
   out[MAX_ALARM_HELPDESK_REF] = 0;
}

// The helpdesk state moved: clients hear of it and the row follows.
static void PublishHelpdeskChange(Alarm *alarm)
{
   NotifyAlarmChange(NOTIFY_ALARM_CHANGED, alarm);
   alarm->updateInDatabase();
}

uint32_t Alarm::openHelpdeskIssue(wchar_t *referenceOut)
{
   // Refuses a closed issue as well as an open one. CreateNewAlarm relies on this when a repeated
   // event asks for an issue again.
   if (m_helpDeskState != ALARM_HELPDESK_IGNORED)
      return RCC_OUT_OF_STATE_REQUEST;
   std::shared_ptr<NetObj> object = FindObjectById(m_sourceObject);
   String description = String::format(L"%ls: %ls", (object != nullptr) ? object->getName() : L"[unknown]", m_message.cstr());
   wchar_t reference[MAX_HELPDESK_REF_LEN] = L"";
   uint32_t rcc = CreateHelpdeskIssue(description.cstr(), reference);
   if (rcc != RCC_SUCCESS)
      return rcc;
   // The alarm is changed only after the issue exists, so a failure above leaves it IGNORED and
   // opening can be tried again.
   setHelpDeskLink(ALARM_HELPDESK_OPEN, reference);
   PublishHelpdeskChange(this);
   CopyReference(referenceOut, m_helpDeskRef.cstr());
   ovlog_debug_tag(ALARM_HELPDESK_TAG, 5, L"Helpdesk issue created for alarm %d, reference \"%ls\"", m_alarmId, m_helpDeskRef.cstr());
   return RCC_SUCCESS;
}

uint32_t Alarm::setHelpdeskReference(const wchar_t *reference)
{
   if (m_helpDeskState != ALARM_HELPDESK_IGNORED)
      return RCC_OUT_OF_STATE_REQUEST;
   if ((reference == nullptr) || (reference[0] == 0))
      return RCC_INVALID_ARGUMENT;
   // No issue is created here: the alarm is only tied to the reference given.
   setHelpDeskLink(ALARM_HELPDESK_OPEN, reference);
   PublishHelpdeskChange(this);
   ovlog_debug_tag(ALARM_HELPDESK_TAG, 5, L"Helpdesk reference \"%ls\" set for alarm %d from script", m_helpDeskRef.cstr(), m_alarmId);
   return RCC_SUCCESS;
}

uint32_t OpenHelpdeskIssue(uint32_t alarmId, GenericClientSession *session, wchar_t *referenceOut)
{
   // Cleared before the checks, so a refused call leaves an empty text. Unlike in the method, the
   // buffer must not be null.
   referenceOut[0] = 0;
   AlarmListLock lock;
   Alarm *alarm = g_alarmList.find(alarmId);
   if (alarm == nullptr)
      return RCC_INVALID_ALARM_ID;
   return alarm->checkCategoryAccess(session) ? alarm->openHelpdeskIssue(referenceOut) : RCC_ACCESS_DENIED;
}

uint32_t GetHelpdeskIssueUrl(uint32_t alarmId, wchar_t *url, size_t size, GenericClientSession *session)
{
   AlarmListLock lock;
   Alarm *alarm = g_alarmList.find(alarmId);
   if (alarm == nullptr)
      return RCC_INVALID_ALARM_ID;
   if (!alarm->checkCategoryAccess(session))
      return RCC_ACCESS_DENIED;
   // A closed issue still gets its URL as long as the reference is there.
   if ((alarm->getHelpDeskState() == ALARM_HELPDESK_IGNORED) || alarm->getHelpDeskRef().isEmpty())
      return RCC_OUT_OF_STATE_REQUEST;
   return GetHelpdeskIssueUrlFromLink(alarm->getHelpDeskRef().cstr(), url, size);
}

uint32_t SetHelpdeskReference(uint32_t alarmId, const wchar_t *reference)
{
   AlarmListLock lock;
   Alarm *alarm = g_alarmList.find(alarmId);
   return (alarm != nullptr) ? alarm->setHelpdeskReference(reference) : RCC_INVALID_ALARM_ID;
}

uint32_t CloseHelpdeskIssue(uint32_t alarmId)
{
   AlarmListLock lock;
   Alarm *alarm = g_alarmList.find(alarmId);
   if (alarm == nullptr)
      return RCC_INVALID_ALARM_ID;
   // Closing twice is therefore refused the second time.
   if (alarm->getHelpDeskState() != ALARM_HELPDESK_OPEN)
      return RCC_OUT_OF_STATE_REQUEST;
   alarm->setHelpDeskState(ALARM_HELPDESK_CLOSED);
   PublishHelpdeskChange(alarm);
   return RCC_SUCCESS;
}

// The caller holds the list lock.
static uint32_t Unlink(Alarm *alarm, GenericClientSession *session)
{
   // Lets both callers pass the result of their lookup on unchecked.
   if (alarm == nullptr)
      return RCC_INVALID_ALARM_ID;
   if (session != nullptr)
   {
      // The audit entry quotes the reference, so it is written before the link is cleared below.
      // Without a session there is no entry.
      std::shared_ptr<NetObj> object = FindObjectById(alarm->getSourceObject());
      session->writeAuditLog(L"OBJECTS", true, alarm->getSourceObject(), L"Helpdesk issue %ls unlinked from alarm %d (%ls) on object %ls",
                             alarm->getHelpDeskRef().cstr(), alarm->getAlarmId(), alarm->getMessage().cstr(),
                             (object != nullptr) ? object->getName() : L"");
   }
   // Back in IGNORED, the alarm can be given a new issue.
   alarm->setHelpDeskLink(ALARM_HELPDESK_IGNORED, L"");
   PublishHelpdeskChange(alarm);
   return RCC_SUCCESS;
}

uint32_t UnlinkHelpdeskIssueById(uint32_t alarmId, GenericClientSession *session)
{
   AlarmListLock lock;
   return Unlink(g_alarmList.find(alarmId), session);
}

uint32_t UnlinkHelpdeskIssueByHDRef(const wchar_t *reference, GenericClientSession *session)
{
   AlarmListLock lock;
   return Unlink(g_alarmList.findByHelpDeskRef(reference), session);
}
