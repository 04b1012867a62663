// Comments on alarms, kept in table alarm_notes; the alarm counts them.
// Operators, the helpdesk (as the system user 0) and the AI assistant add
// them; an operator's comment may be passed on to the alarm's open
// helpdesk issue.
//
// Thread-safety: any thread; the changes take the alarm list lock and run
// their statements under it, the readers take no lock.
#pragma once

#include <ovarray.h>
#include <ovstring.h>

#include <cstdint>
#include <ctime>

class OVCPMessage;

class AlarmComment
{
 public:
   AlarmComment(uint32_t noteId, time_t changeTime, uint32_t userId, const wchar_t *text);

   uint32_t getNoteId() const { return m_noteId; }
   time_t getChangeTime() const { return m_changeTime; }
   uint32_t getUserId() const { return m_userId; }
   const String &getText() const { return m_text; }

 private:
   uint32_t m_noteId;
   time_t m_changeTime;
   uint32_t m_userId;
   String m_text;
};

// Client result codes. noteId 0 adds a comment and returns its new ID
// through noteId; another ID changes that comment when it is the alarm's.
uint32_t UpdateAlarmComment(uint32_t alarmId, uint32_t *noteId, const wchar_t *text, uint32_t userId, bool syncWithHelpdesk);
uint32_t DeleteAlarmCommentByID(uint32_t alarmId, uint32_t noteId);
// A new comment on the alarm with that helpdesk reference, not passed back
// to the helpdesk.
uint32_t AddAlarmComment(const wchar_t *hdRef, const wchar_t *text, uint32_t userId);
uint32_t AddAlarmSystemComment(const wchar_t *hdRef, const wchar_t *text);

// The alarm's comments (caller owns the array), null when they cannot be read.
ObjectArray<AlarmComment> *GetAlarmComments(uint32_t alarmId);
uint32_t GetAlarmComments(uint32_t alarmId, OVCPMessage *msg);
