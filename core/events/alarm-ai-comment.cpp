// The AI assistant's comment on a new alarm: the slow question is asked on
// a copy of the alarm, outside the list lock, which is taken only to add
// the answer.
#include "alarm-list.h"

#include "ovcore-ai.h"
#include "ovcore-events.h"
#include "ovcore-objects-netobj.h"
#include "ovcore-objects-lookup.h"

#include <ovlog.h>
#include <ovtext.h>
#include <ovunicode-string.h>

#include <cstring>
#include <memory>

static const wchar_t ALARM_AI_TAG[] = L"alarm";

static const char ALARM_AI_INSTRUCTIONS[] =
   "Analyze the alarm below and give a concise comment that helps a network administrator understand and resolve the issue. "
   "Do not add disclaimers or apologies. "
   "If the alarm message does not give enough information for a meaningful comment, say so. "
   "Do not repeat the alarm message. "
   "Use additional tools and data sources when needed.\n";

// The instructions end in a line break, so the alarm's fields start on a line of their own. The
// fields are formatted as wide text and converted to UTF-8 before they are joined to the narrow
// instructions.
static std::string BuildAlarmPrompt(const Alarm &alarm, const NetObj &object)
{
   wchar_t timestamp[64];
   String details = String::format(L"Here is the alarm information:\nSource object name: %ls\nSource object ID: %u\nSeverity: %ls\n"
                                   L"Message: %ls\nLast change time: %ls\n",
                                   object.getName(), object.getId(), GetStatusAsText(alarm.getCurrentSeverity(), false),
                                   alarm.getMessage().cstr(), FormatTimestamp(static_cast<time_t>(alarm.getLastChangeTime()), timestamp));
   return std::string(ALARM_AI_INSTRUCTIONS) + WideToUTF8(details.cstr());
}

// Returns an empty text when the source object cannot be found or the assistant gives no answer;
// the caller takes that as nothing to add.
String Alarm::requestAIAssistantComment(uint32_t userId) const
{
   std::shared_ptr<NetObj> object = FindObjectById(m_sourceObject);
   if (object == nullptr)
      return String();
   char *answer = QueryAIAssistant(BuildAlarmPrompt(*this, *object).c_str(), object, "fast", true, userId);
   if (answer == nullptr)
      return String();
   // The answer has to be freed here, so its text is copied into a String first.
   String text(answer);
   MemFree(answer);
   return text.trimmed();
}

void AddAIAssistantComment(uint32_t alarmId)
{
   ovlog_debug_tag(ALARM_AI_TAG, 5, L"AddAIAssistantComment: requesting AI assistant comment for alarm %u", alarmId);
   // The copy belongs to this function, so its fields stay readable however long the assistant
   // takes and whatever happens to the listed alarm.
   std::unique_ptr<Alarm> copy(FindAlarmById(alarmId));
   if (copy == nullptr)
   {
      ovlog_debug_tag(ALARM_AI_TAG, 5, L"AddAIAssistantComment: alarm %u not found", alarmId);
      return;
   }
   String comment = copy->requestAIAssistantComment(0);
   if (comment.isEmpty())
      return;
   ovlog_debug_tag(ALARM_AI_TAG, 5, L"AddAIAssistantComment: adding AI assistant comment to alarm %u (message=\"%ls\")", alarmId,
                   copy->getMessage().cstr());
   ovlog_debug_tag(ALARM_AI_TAG, 5, L"AddAIAssistantComment: AI assistant comment: %ls", comment.cstr());
   AlarmListLock lock;
   // The alarm is looked up again because it may have left the list during the question, and a
   // comment added to the copy would not change the listed alarm's count.
   Alarm *alarm = g_alarmList.find(alarmId);
   if (alarm == nullptr)
   {
      ovlog_debug_tag(ALARM_AI_TAG, 5, L"AddAIAssistantComment: alarm %u not found in active alarm list", alarmId);
      return;
   }
   // A note identifier of 0 asks for a new comment. It is stored under user 0, as system comments
   // are, and the final true also sends it to the help desk if the alarm has an open issue there.
   uint32_t noteId = 0;
   alarm->updateAlarmComment(&noteId, comment.cstr(), 0, true);
}
