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
// Shared by the list, which passes stored values, and by AnswerComment, which passes those of the
// request. The caller owns the returned object.
json_t *AlarmCommentToJson(uint32_t commentId, uint32_t alarmId, uint32_t userId, time_t changeTime, const wchar_t *text)
{
   json_t *json = json_object();
   json_object_set_new(json, "id", json_integer(commentId));
   json_object_set_new(json, "alarmId", json_integer(alarmId));
   json_object_set_new(json, "userId", json_integer(userId));
   json_object_set_new(json, "userName", AlarmUserNameToJson(userId));
   json_object_set_new(json, "lastChangeTime", json_timestamp_or_null(changeTime));
   // A null text becomes an empty string, so clients find a string here either way.
   json_object_set_new(json, "text", json_string_w((text != nullptr) ? text : L""));
   return json;
}

// What a comment request addresses and carries.
struct CommentRequest
{
   // Keeps the alarm copy and the source object alive as long as the request, since the handlers
   // still name the source in the audit log after the change.
   RequestedAlarm target;
   uint32_t alarmId = 0;
   // Stays 0 for a creation. UpdateAlarmComment gets its address, and the audit entry and the
   // answer use the value found here afterwards.
   uint32_t commentId = 0;
   String text;
};

// 0 when the request holds what the handler needs: the alarm, updatable by
// the user, and, when asked for, the comment's identifier and a text.
// Otherwise the status to answer.
int ReadCommentRequest(Context *context, bool addressesComment, bool carriesText, CommentRequest *request)
{
   int status;
   // The alarm and the user's right to it come first, so a request with a bad comment identifier
   // or no text still answers 404 for an unknown alarm and 403 for a forbidden one.
   request->target = GetAlarmFromRequest(context, OBJECT_ACCESS_UPDATE_ALARMS, &status);
   if (request->target.alarm == nullptr)
      return status;
   request->alarmId = request->target.alarm->getAlarmId();
   if (addressesComment)
   {
      // The default of 0 stands for "no identifier", so an absent placeholder and a literal 0 both
      // end in 400. Whether the comment exists is left to the core call that follows in the
      // handler.
      request->commentId = context->getPlaceholderValueAsUInt32(L"comment-id", 0);
      if (request->commentId == 0)
         return 400;
   }
   // A deletion ends here and therefore needs no request document.
   if (!carriesText)
      return 0;
   json_t *document = context->getRequestDocument();
   if (document == nullptr)
      return 400;
   request->text = json_object_get_text(document, "text");
   if (request->text.isEmpty())
   {
      context->setErrorResponse("Comment text cannot be empty");
      return 400;
   }
   return 0;
}

// Builds the answer from the request instead of reading the comment back. The author is the
// session user, and the change time is the moment of answering, not a value taken from storage.
int AnswerComment(Context *context, int status, uint32_t commentId, uint32_t alarmId, const wchar_t *text)
{
   json_t *answer = AlarmCommentToJson(commentId, alarmId, context->getUserId(), time(nullptr), text);
   context->setJsonResponse(answer);
   // Gives up the reference this function created; the response was set before it.
   json_decref(answer);
   return status;
}

int AnswerCommentFailure(Context *context, uint32_t rcc)
{
   // One fallback reason for the three changing handlers. Codes listed in the alarm result table,
   // such as an unknown comment, get their own status instead of 500.
   return AnswerAlarmResult(context, rcc, "Database failure");
}

// The stored text of the comment; null when the alarm has no such comment.
std::unique_ptr<String> StoredCommentText(uint32_t alarmId, uint32_t commentId)
{
   // Takes ownership of the array, which is gone when this function returns. That is why a match
   // is handed out as a new String and not as a pointer into the array.
   std::unique_ptr<ObjectArray<AlarmComment>> comments(GetAlarmComments(alarmId));
   // The null test stands before size() in the condition, so a failed read skips the loop and ends
   // in the same null as a comment that was not found.
   for (int i = 0; (comments != nullptr) && (i < comments->size()); i++)
      if (comments->get(i)->getNoteId() == commentId)
         return std::make_unique<String>(comments->get(i)->getText());
   return nullptr;
}
} // namespace

int H_AlarmCommentList(Context *context)
{
   // Goes through the shared read path, so listing needs the right to read alarms, while the other
   // comment handlers need the right to update them.
   return AnswerAlarmDocument(context,
                              [](const Alarm &alarm) -> json_t *
                              {
                                 uint32_t alarmId = alarm.getAlarmId();
                                 std::unique_ptr<ObjectArray<AlarmComment>> comments(GetAlarmComments(alarmId));
                                 // Null makes AnswerAlarmDocument answer 500. An alarm without
                                 // comments must not take this way: its array has size 0, and the
                                 // answer is an empty list with 200.
                                 if (comments == nullptr)
                                    return nullptr;
                                 json_t *list = json_array();
                                 for (int i = 0; i < comments->size(); i++)
                                 {
                                    const AlarmComment *comment = comments->get(i);
                                    json_array_append_new(list, AlarmCommentToJson(comment->getNoteId(), alarmId, comment->getUserId(),
                                                                                   comment->getChangeTime(), comment->getText().cstr()));
                                 }
                                 return list;
                              });
}

int H_AlarmCommentCreate(Context *context)
{
   CommentRequest request;
   // Asks for a text but no comment identifier, as the comment does not exist yet.
   int status = ReadCommentRequest(context, false, true, &request);
   if (status != 0)
      return status;
   uint32_t rcc = UpdateAlarmComment(request.alarmId, &request.commentId, request.text, context->getUserId(), true);
   if (rcc != RCC_SUCCESS)
      return AnswerCommentFailure(context, rcc);
   const NetObj &source = *request.target.source;
   context->writeAuditLog(L"OBJECTS", true, source.getId(), L"Comment [%u] added to alarm %u on object %ls via REST API", request.commentId,
                          request.alarmId, source.getName());
   return AnswerComment(context, 201, request.commentId, request.alarmId, request.text);
}

int H_AlarmCommentUpdate(Context *context)
{
   CommentRequest request;
   int status = ReadCommentRequest(context, true, true, &request);
   if (status != 0)
      return status;
   // Must be read before the update replaces it, as the audit entry records the old and the new
   // text. Null, when nothing was found, does not stop the update; it only leaves the audit entry
   // without an old value.
   std::unique_ptr<String> oldText = StoredCommentText(request.alarmId, request.commentId);
   uint32_t rcc = UpdateAlarmComment(request.alarmId, &request.commentId, request.text, context->getUserId(), true);
   if (rcc != RCC_SUCCESS)
      return AnswerCommentFailure(context, rcc);
   const NetObj &source = *request.target.source;
   context->writeAuditLogWithValues(L"OBJECTS", true, source.getId(), (oldText != nullptr) ? oldText->cstr() : nullptr, request.text, 'T',
                                    L"Comment [%u] of alarm %u on object %ls updated via REST API", request.commentId, request.alarmId,
                                    source.getName());
   return AnswerComment(context, 200, request.commentId, request.alarmId, request.text);
}

int H_AlarmCommentDelete(Context *context)
{
   CommentRequest request;
   // Asks for the comment identifier but no text, so a body is neither required nor looked at.
   int status = ReadCommentRequest(context, true, false, &request);
   if (status != 0)
      return status;
   uint32_t rcc = DeleteAlarmCommentByID(request.alarmId, request.commentId);
   if (rcc != RCC_SUCCESS)
      return AnswerCommentFailure(context, rcc);
   // The source was fetched along with the alarm, so its identifier and name are at hand without a
   // second lookup.
   const NetObj &source = *request.target.source;
   context->writeAuditLog(L"OBJECTS", true, source.getId(), L"Comment [%u] deleted from alarm %u on object %ls via REST API",
                          request.commentId, request.alarmId, source.getName());
   return 204;
}
