// Comments live only in alarm_notes; the alarm keeps their count. Their
// statements run on a pooled connection while the caller holds the list
// lock, so a comment and the count never disagree for a reader of the list.
#include "alarm-list.h"
#include "ovcore-events-alarm-comments.h"

#include "ovcore-config-tools-helpdesk.h"
#include "ovcore-kernel-ids.h"
#include "ovcore-security-users.h"

#include <ovcp.h>
#include <ovcp-fields.h>
#include <ovdb.h>
#include <ovrcc.h>

// Start of the comment blocks in the list reply; each comment takes ten field identifiers from
// here.
static const uint32_t ALARM_COMMENT_LIST_BASE = 0x10000000;

AlarmComment::AlarmComment(uint32_t noteId, time_t changeTime, uint32_t userId, const wchar_t *text)
    : m_noteId(noteId), m_changeTime(changeTime), m_userId(userId), m_text((text != nullptr) ? text : L"")
{
}

// Whether the note belongs to the alarm; a failed query says no.
static bool IsAlarmNote(db_handle_t *hdb, uint32_t alarmId, uint32_t noteId)
{
   db_statement_t *stmt = DBPrepare(hdb, L"SELECT note_id FROM alarm_notes WHERE alarm_id=? AND note_id=?");
   if (stmt == nullptr)
      return false;
   DBBind(stmt, 1, DB_SQLTYPE_INTEGER, alarmId);
   DBBind(stmt, 2, DB_SQLTYPE_INTEGER, noteId);
   db_result_t *result = DBSelectPrepared(stmt);
   bool found = (result != nullptr) && (DBGetNumRows(result) > 0);
   DBFreeResult(result);
   DBFreeStatement(stmt);
   return found;
}

// Also replaces the user and the time, so a note shows who changed it last, not who wrote it. The
// statement looks at the note identifier alone, so the caller has to check first that the note
// belongs to the alarm.
static bool ChangeNote(db_handle_t *hdb, uint32_t noteId, const wchar_t *text, uint32_t userId)
{
   db_statement_t *stmt = DBPrepare(hdb, L"UPDATE alarm_notes SET change_time=?,user_id=?,note_text=? WHERE note_id=?");
   if (stmt == nullptr)
      return false;
   DBBind(stmt, 1, DB_SQLTYPE_BIGINT, static_cast<int64_t>(GetAlarmClockTime()));
   DBBind(stmt, 2, DB_SQLTYPE_INTEGER, userId);
   // The text is bound without a copy and must stay valid until DBExecute returns.
   DBBind(stmt, 3, DB_SQLTYPE_TEXT, text, DB_BIND_STATIC);
   DBBind(stmt, 4, DB_SQLTYPE_INTEGER, noteId);
   bool success = DBExecute(stmt);
   DBFreeStatement(stmt);
   return success;
}

static bool InsertNote(db_handle_t *hdb, uint32_t noteId, uint32_t alarmId, const wchar_t *text, uint32_t userId)
{
   db_statement_t *stmt = DBPrepare(hdb, L"INSERT INTO alarm_notes (note_id,alarm_id,change_time,user_id,note_text) VALUES (?,?,?,?,?)");
   if (stmt == nullptr)
      return false;
   DBBind(stmt, 1, DB_SQLTYPE_INTEGER, noteId);
   DBBind(stmt, 2, DB_SQLTYPE_INTEGER, alarmId);
   DBBind(stmt, 3, DB_SQLTYPE_BIGINT, static_cast<int64_t>(GetAlarmClockTime()));
   DBBind(stmt, 4, DB_SQLTYPE_INTEGER, userId);
   DBBind(stmt, 5, DB_SQLTYPE_TEXT, text, DB_BIND_STATIC);
   bool success = DBExecute(stmt);
   DBFreeStatement(stmt);
   return success;
}

// Deletes by note identifier alone; the check that the note belongs to the alarm is the caller's
// task, as with ChangeNote.
static bool DeleteNote(db_handle_t *hdb, uint32_t noteId)
{
   db_statement_t *stmt = DBPrepare(hdb, L"DELETE FROM alarm_notes WHERE note_id=?");
   if (stmt == nullptr)
      return false;
   DBBind(stmt, 1, DB_SQLTYPE_INTEGER, noteId);
   bool success = DBExecute(stmt);
   DBFreeStatement(stmt);
   return success;
}

// RCC_SUCCESS when written; the note's owner is checked first for a change.
static uint32_t StoreComment(uint32_t alarmId, uint32_t *noteId, const wchar_t *text, uint32_t userId)
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   uint32_t rcc = RCC_SUCCESS;
   if (*noteId != 0)
   {
      // Without this check, a request that names one alarm could alter a note of another.
      if (!IsAlarmNote(hdb, alarmId, *noteId))
         rcc = RCC_INVALID_ALARM_NOTE_ID;
      else if (!ChangeNote(hdb, *noteId, text, userId))
         rcc = RCC_DB_FAILURE;
   }
   else
   {
      uint32_t newId = CreateUniqueId(IDG_ALARM_NOTE);
      // The caller's identifier is set only once the row is written, so after a failed insert it
      // is still 0 and the call can be repeated as a new comment.
      if ((newId != 0) && InsertNote(hdb, newId, alarmId, text, userId))
         *noteId = newId;
      else
         rcc = RCC_DB_FAILURE;
   }
   DBConnectionPoolReleaseConnection(hdb);
   return rcc;
}

// The caller holds the list lock if the alarm is in the list, since the count changes here. The
// steps run in order: row, count, sessions, help desk. A failed write returns before any of the
// others.
uint32_t Alarm::updateAlarmComment(uint32_t *noteId, const wchar_t *text, uint32_t userId, bool syncWithHelpdesk)
{
   // Has to be read before StoreComment, which puts the new identifier into *noteId; afterwards a
   // new comment would look like a changed one and not be counted.
   bool isNew = (*noteId == 0);
   uint32_t rcc = StoreComment(m_alarmId, noteId, text, userId);
   if (rcc != RCC_SUCCESS)
      return rcc;
   if (isNew)
      m_commentCount++;
   NotifyAlarmChange(NOTIFY_ALARM_CHANGED, this);
   // The result of the help desk call is not passed on: by now the comment is stored, and the
   // caller gets RCC_SUCCESS.
   if (syncWithHelpdesk && (m_helpDeskState == ALARM_HELPDESK_OPEN))
      AddHelpdeskIssueComment(m_helpDeskRef.cstr(), text);
   return RCC_SUCCESS;
}

uint32_t Alarm::deleteComment(uint32_t noteId)
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   uint32_t rcc = RCC_SUCCESS;
   if (!IsAlarmNote(hdb, m_alarmId, noteId))
      rcc = RCC_INVALID_ALARM_NOTE_ID;
   else if (!DeleteNote(hdb, noteId))
      rcc = RCC_DB_FAILURE;
   DBConnectionPoolReleaseConnection(hdb);
   if (rcc != RCC_SUCCESS)
      return rcc;
   // Reached only when the note was found for this alarm and its delete statement succeeded, so an
   // unknown note identifier never lowers the count.
   m_commentCount--;
   NotifyAlarmChange(NOTIFY_ALARM_CHANGED, this);
   return RCC_SUCCESS;
}

// The list lock is held through the database write and the notification, so the alarm cannot leave
// the list halfway. Only alarms still in the list can be commented on.
uint32_t UpdateAlarmComment(uint32_t alarmId, uint32_t *noteId, const wchar_t *text, uint32_t userId, bool syncWithHelpdesk)
{
   AlarmListLock lock;
   Alarm *alarm = g_alarmList.find(alarmId);
   return (alarm != nullptr) ? alarm->updateAlarmComment(noteId, text, userId, syncWithHelpdesk) : RCC_INVALID_ALARM_ID;
}

uint32_t DeleteAlarmCommentByID(uint32_t alarmId, uint32_t noteId)
{
   AlarmListLock lock;
   Alarm *alarm = g_alarmList.find(alarmId);
   return (alarm != nullptr) ? alarm->deleteComment(noteId) : RCC_INVALID_ALARM_ID;
}

uint32_t AddAlarmComment(const wchar_t *hdRef, const wchar_t *text, uint32_t userId)
{
   AlarmListLock lock;
   Alarm *found = g_alarmList.findByHelpDeskRef(hdRef);
   if (found == nullptr)
      return RCC_INVALID_ALARM_ID;
   uint32_t noteId = 0;
   // Passes false for the help desk, so a comment that arrives by help desk reference is not sent
   // back to the same issue.
   return found->updateAlarmComment(&noteId, text, userId, false);
}

// User 0 marks the comment as written by the system and not by a person.
uint32_t AddAlarmSystemComment(const wchar_t *hdRef, const wchar_t *text)
{
   return AddAlarmComment(hdRef, text, 0);
}

// Null means that the query failed; an alarm without comments gives a result with no rows. No
// order is requested, so callers cannot count on one.
static db_result_t *SelectComments(db_handle_t *hdb, uint32_t alarmId)
{
   db_statement_t *stmt = DBPrepare(hdb, L"SELECT note_id,change_time,user_id,note_text FROM alarm_notes WHERE alarm_id=?");
   if (stmt == nullptr)
      return nullptr;
   DBBind(stmt, 1, DB_SQLTYPE_INTEGER, alarmId);
   db_result_t *result = DBSelectPrepared(stmt);
   DBFreeStatement(stmt);
   return result;
}

// Reads the table without the list lock or a lookup of the alarm, so an unknown identifier gives
// an empty array. Null is returned only for a failed query.
ObjectArray<AlarmComment> *GetAlarmComments(uint32_t alarmId)
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   db_result_t *result = SelectComments(hdb, alarmId);
   ObjectArray<AlarmComment> *comments = nullptr;
   if (result != nullptr)
   {
      // The array owns its comments and frees them with itself; the caller has to delete the
      // array.
      comments = new ObjectArray<AlarmComment>(16, 16, Ownership::True);
      int count = DBGetNumRows(result);
      for (int i = 0; i < count; i++)
      {
         String text = DBGetFieldAsString(result, i, 3);
         comments->add(new AlarmComment(DBGetFieldUInt32(result, i, 0), static_cast<time_t>(DBGetFieldInt64(result, i, 1)),
                                        DBGetFieldUInt32(result, i, 2), text.cstr()));
      }
      DBFreeResult(result);
   }
   DBConnectionPoolReleaseConnection(hdb);
   return comments;
}

// Fills a reply instead of building objects. On a failed query the message is left untouched and
// RCC_DB_FAILURE is returned.
uint32_t GetAlarmComments(uint32_t alarmId, OVCPMessage *msg)
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   db_result_t *result = SelectComments(hdb, alarmId);
   if (result == nullptr)
   {
      DBConnectionPoolReleaseConnection(hdb);
      return RCC_DB_FAILURE;
   }
   int count = DBGetNumRows(result);
   msg->setField(VID_NUM_ELEMENTS, static_cast<uint32_t>(count));
   for (int i = 0; i < count; i++)
   {
      // The third comment (i = 2) starts at 0x10000000 + 20 = 0x10000014, and its user name, if
      // present, is at 0x10000019. Up to ten fields fit before the next block; six are used.
      uint32_t base = ALARM_COMMENT_LIST_BASE + 10 * static_cast<uint32_t>(i);
      uint32_t userId = DBGetFieldUInt32(result, i, 2);
      msg->setField(base, DBGetFieldUInt32(result, i, 0));
      msg->setField(base + 1, alarmId);
      msg->setField(base + 2, static_cast<uint32_t>(DBGetFieldInt64(result, i, 1)));
      msg->setField(base + 3, userId);
      msg->setField(base + 4, DBGetFieldAsString(result, i, 3));
      wchar_t userName[64];
      // The name field is left out when the user has no name to show, for example after the
      // account was deleted; the identifier in base + 3 is sent in either case.
      if (ResolveUserId(userId, userName, false)[0] != 0)
         msg->setField(base + 5, userName);
   }
   DBFreeResult(result);
   DBConnectionPoolReleaseConnection(hdb);
   return RCC_SUCCESS;
}
