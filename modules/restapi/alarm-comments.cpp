// Comments on an active alarm: reading them, and adding, changing and
// deleting one. Any holder of the right to update the alarm may change or
// delete any of its comments, as operators share one alarm's notes.
#include "alarms.h"
#include "object-forms.h"

#include <ovcore-events-alarm-comments.h>
#include <ovcore-objects-access-rights.h>

#include <ovjson.h>
#include <ovrcc.h>

#include <memory>

namespace
{
json_t *AlarmCommentToJson(uint32_t commentId, uint32_t alarmId, uint32_t userId, time_t changeTime, const wchar_t *text)
{
   json_t *json = json_object();
   json_object_set_new(json, "id", json_integer(commentId));
   json_object_set_new(json, "alarmId", json_integer(alarmId));
   json_object_set_new(json, "userId", json_integer(userId));
   json_object_set_new(json, "userName", AlarmUserNameToJson(userId));
   json_object_set_new(json, "lastChangeTime", TimeOrNullToJson(changeTime));
   json_object_set_new(json, "text", json_string_w((text != nullptr) ? text : L""));
   return json;
}

// The text of the request; empty after a 400, whose status is in *status.
String GetCommentTextFromRequest(Context *context, int *status)
{
   json_t *request = context->getRequestDocument();
   if (request == nullptr)
   {
      *status = 400;
      return String();
   }
   String text = json_object_get_text(request, "text");
   if (text.isEmpty())
   {
      context->setErrorResponse("Comment text cannot be empty");
      *status = 400;
   }
   return text;
}

int AnswerComment(Context *context, int status, uint32_t commentId, uint32_t alarmId, const wchar_t *text)
{
   json_t *answer = AlarmCommentToJson(commentId, alarmId, context->getUserId(), time(nullptr), text);
   context->setJsonResponse(answer);
   json_decref(answer);
   return status;
}

int AnswerCommentFailure(Context *context, uint32_t rcc)
{
   return AnswerAlarmResult(context, rcc, "Database failure");
}

// The stored text of the comment; null when the alarm has no such comment.
std::unique_ptr<String> StoredCommentText(uint32_t alarmId, uint32_t commentId)
{
   std::unique_ptr<ObjectArray<AlarmComment>> comments(GetAlarmComments(alarmId));
   for (int i = 0; (comments != nullptr) && (i < comments->size()); i++)
      if (comments->get(i)->getNoteId() == commentId)
         return std::make_unique<String>(comments->get(i)->getText());
   return nullptr;
}
} // namespace

int H_AlarmCommentList(Context *context)
{
   int status;
   RequestedAlarm requested = GetAlarmFromRequest(context, OBJECT_ACCESS_READ_ALARMS, &status);
   if (requested.alarm == nullptr)
      return status;
   uint32_t alarmId = requested.alarm->getAlarmId();
   std::unique_ptr<ObjectArray<AlarmComment>> comments(GetAlarmComments(alarmId));
   if (comments == nullptr)
   {
      context->setErrorResponse("Database failure");
      return 500;
   }
   json_t *answer = json_array();
   for (int i = 0; i < comments->size(); i++)
   {
      const AlarmComment *comment = comments->get(i);
      json_array_append_new(answer, AlarmCommentToJson(comment->getNoteId(), alarmId, comment->getUserId(), comment->getChangeTime(),
                                                       comment->getText().cstr()));
   }
   context->setJsonResponse(answer);
   json_decref(answer);
   return 200;
}

int H_AlarmCommentCreate(Context *context)
{
   int status;
   RequestedAlarm requested = GetAlarmFromRequest(context, OBJECT_ACCESS_UPDATE_ALARMS, &status);
   if (requested.alarm == nullptr)
      return status;
   status = 0;
   String text = GetCommentTextFromRequest(context, &status);
   if (status != 0)
      return status;
   uint32_t alarmId = requested.alarm->getAlarmId();
   uint32_t commentId = 0;
   uint32_t rcc = UpdateAlarmComment(alarmId, &commentId, text, context->getUserId(), true);
   if (rcc != RCC_SUCCESS)
      return AnswerCommentFailure(context, rcc);
   context->writeAuditLog(L"OBJECTS", true, requested.source->getId(), L"Comment [%u] added to alarm %u on object %ls via REST API",
                          commentId, alarmId, requested.source->getName());
   return AnswerComment(context, 201, commentId, alarmId, text);
}

int H_AlarmCommentUpdate(Context *context)
{
   int status;
   RequestedAlarm requested = GetAlarmFromRequest(context, OBJECT_ACCESS_UPDATE_ALARMS, &status);
   if (requested.alarm == nullptr)
      return status;
   uint32_t commentId = context->getPlaceholderValueAsUInt32(L"comment-id", 0);
   if (commentId == 0)
      return 400;
   status = 0;
   String text = GetCommentTextFromRequest(context, &status);
   if (status != 0)
      return status;
   uint32_t alarmId = requested.alarm->getAlarmId();
   std::unique_ptr<String> oldText = StoredCommentText(alarmId, commentId);
   uint32_t rcc = UpdateAlarmComment(alarmId, &commentId, text, context->getUserId(), true);
   if (rcc != RCC_SUCCESS)
      return AnswerCommentFailure(context, rcc);
   context->writeAuditLogWithValues(L"OBJECTS", true, requested.source->getId(), (oldText != nullptr) ? oldText->cstr() : nullptr, text,
                                    'T', L"Comment [%u] of alarm %u on object %ls updated via REST API", commentId, alarmId,
                                    requested.source->getName());
   return AnswerComment(context, 200, commentId, alarmId, text);
}

int H_AlarmCommentDelete(Context *context)
{
   int status;
   RequestedAlarm requested = GetAlarmFromRequest(context, OBJECT_ACCESS_UPDATE_ALARMS, &status);
   if (requested.alarm == nullptr)
      return status;
   uint32_t commentId = context->getPlaceholderValueAsUInt32(L"comment-id", 0);
   if (commentId == 0)
      return 400;
   uint32_t alarmId = requested.alarm->getAlarmId();
   uint32_t rcc = DeleteAlarmCommentByID(alarmId, commentId);
   if (rcc != RCC_SUCCESS)
      return AnswerCommentFailure(context, rcc);
   context->writeAuditLog(L"OBJECTS", true, requested.source->getId(), L"Comment [%u] deleted from alarm %u on object %ls via REST API",
                          commentId, alarmId, requested.source->getName());
   return 204;
}
