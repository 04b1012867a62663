// The state of a background task for the client that started it through
// another request: found by identifier in the base library's registry.
#include "assets.h"
#include "background-task-fields.h"
#include "result-answers.h"

#include <ovbgtask.h>
#include <ovjson.h>

namespace
{
json_t *TextOrNull(const String &text)
{
   return text.isEmpty() ? json_null() : json_string_w(text.cstr());
}

json_t *BackgroundTaskToJson(const BackgroundTask &task)
{
   // The completion time is set before the final state, so a finished task
   // always shows it.
   BackgroundTaskState state = task.getState();
   json_t *json = json_object();
   json_object_set_new(json, "id", json_integer(static_cast<json_int_t>(task.getId())));
   json_object_set_new(json, "description", TextOrNull(task.getDescription()));
   json_object_set_new(json, "state", json_string(BackgroundTaskStateName(state)));
   json_object_set_new(json, "progress", json_integer(task.getProgress()));
   json_object_set_new(json, "completionTime", json_timestamp_or_null(task.getCompletionTime()));
   json_object_set_new(json, "failureReason", (state == BackgroundTaskState::FAILED) ? TextOrNull(task.getFailureReason()) : json_null());
   return json;
}
} // namespace

int H_BackgroundTaskDetails(Context *context)
{
   std::shared_ptr<BackgroundTask> task = GetBackgroundTask(ReadTaskId(context->getPlaceholderValue(L"task-id")));
   return (task != nullptr) ? AnswerWithDocument(context, BackgroundTaskToJson(*task), 200) : 404;
}
