// What the handlers of alarms, their comments and alarm categories share:
// the alarm a request addresses, seen through the user's object rights and
// the alarm's categories, and the one table that turns the core's result
// codes into answers.
#pragma once

#include "restapi.h"

#include <ovcore-events-alarms.h>
#include <ovcore-objects-netobj.h>

#include <functional>
#include <memory>

// A copy of the active alarm and its source object, which the caller owns.
struct RequestedAlarm
{
   std::unique_ptr<Alarm> alarm;
   std::shared_ptr<NetObj> source;
};

// The alarm of ":alarm-id" when the user holds the object right on its
// source and one of its categories admits the user; otherwise no alarm and
// the status to answer without body: 400 for no identifier, 404 for no
// active alarm, 403 for a source gone, a right missing or no category.
RequestedAlarm GetAlarmFromRequest(Context *context, uint64_t requiredRight, int *status);

// The answer to a failed core call; codes the table does not know answer
// 500 with the fallback reason.
int AnswerAlarmResult(Context *context, uint32_t rcc, const char *fallbackReason);

// 200 with what read makes of the alarm, which the user must be allowed to
// view; 500 "Database failure" when it makes nothing.
int AnswerAlarmDocument(Context *context, const std::function<json_t *(const Alarm &)> &read);

// The name of a user or group for the alarm forms: empty for "no user",
// "{id}" for one that does not exist.
json_t *AlarmUserNameToJson(uint32_t userId);

int H_AlarmList(Context *context);
int H_AlarmDetails(Context *context);
int H_AlarmEvents(Context *context);
int H_AlarmAcknowledge(Context *context);
int H_AlarmResolve(Context *context);
int H_AlarmTerminate(Context *context);

int H_AlarmCommentList(Context *context);
int H_AlarmCommentCreate(Context *context);
int H_AlarmCommentUpdate(Context *context);
int H_AlarmCommentDelete(Context *context);

int H_AlarmCategoryList(Context *context);
int H_AlarmCategoryCreate(Context *context);
int H_AlarmCategoryDetails(Context *context);
int H_AlarmCategoryUpdate(Context *context);
int H_AlarmCategoryDelete(Context *context);
