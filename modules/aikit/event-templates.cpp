// The event template functions: a template is named by "code" or, failing
// that, by "name"; every answer but the template itself is a sentence.
#include "event-templates.h"
#include "aikit.h"

#include <ovcore-events-templates.h>
#include <ovcore-security-system-rights.h>
#include <ovcore-security-users.h>
#include <ovjson.h>
#include <ovrcc.h>
#include <ovstring.h>
#include <ovtext.h>

#include <strings.h>

#include <cstdarg>
#include <cstdio>
#include <memory>

namespace
{
constexpr uint32_t FIRST_USER_EVENT_CODE = 100000;

const char TEXT_NO_EDIT_RIGHTS[] = "User does not have rights to edit event configuration";
const char TEXT_INVALID_SEVERITY[] = "Invalid severity value. Must be one of: normal, warning, minor, major, critical";
const char TEXT_INVALID_NAME[] = "Invalid event template name. Name must be alphanumeric with underscores.";
const char TEXT_NAME_EXISTS[] = "Event template with this name already exists";
const char TEXT_TEMPLATE_NOT_FOUND[] = "Event template not found";

// The refusal a function answers for a result code of the core.
struct FailureText
{
   uint32_t rcc;
   const char *text;
};

template <size_t N> std::string TextOfFailure(uint32_t rcc, const FailureText (&failures)[N], const char *otherwise)
{
   for (const FailureText &failure : failures)
      if (failure.rcc == rcc)
         return Refusal(failure.text);
   return Refusal(otherwise);
}

bool HasSystemRight(uint32_t userId, uint64_t right)
{
   return (GetEffectiveSystemRights(userId) & right) != 0;
}

// The event severity of the name, letter case ignored; -1 for any other.
int SeverityOfName(const char *name)
{
   static const char *const names[] = {"normal", "warning", "minor", "major", "critical"};
   for (int i = 0; i < 5; i++)
      if (strcasecmp(names[i], name) == 0)
         return i;
   return -1;
}

const char *NonEmptyText(json_t *arguments, const char *name)
{
   const char *text = GetJsonStringArgument(arguments, name);
   return ((text != nullptr) && (*text != 0)) ? text : nullptr;
}

std::string Sentence(const char *format, ...) __attribute__((format(printf, 1, 2)));
std::string Sentence(const char *format, ...)
{
   char text[256];
   va_list args;
   va_start(args, format);
   vsnprintf(text, sizeof(text), format, args);
   va_end(args);
   return text;
}

// The template the arguments name; null with the failure in *error.
std::shared_ptr<EventTemplate> FindNamedTemplate(json_t *arguments, std::string *error)
{
   uint32_t code = GetJsonIdArgument(arguments, "code");
   if (code != 0)
   {
      std::shared_ptr<EventTemplate> found = FindEventTemplateByCode(code);
      if (found == nullptr)
         *error = Refusal(Sentence("Event template with code %u not found", code));
      return found;
   }
   const char *name = NonEmptyText(arguments, "name");
   if (name == nullptr)
   {
      *error = Refusal("Either event template code or name must be provided");
      return nullptr;
   }
   wchar_t wideName[MAX_EVENT_NAME];
   wcslcpy(wideName, String(name).cstr(), MAX_EVENT_NAME);
   std::shared_ptr<EventTemplate> found = FindEventTemplate(wideName);
   if (found == nullptr)
      *error = Refusal(std::string("Event template with name \"") + name + "\" not found");
   return found;
}

// The user-defined template a change names; 0 with the failure in *error.
uint32_t FindChangeableTemplate(json_t *arguments, uint32_t userId, const char *systemRefusal, std::string *error)
{
   if (!HasSystemRight(userId, SYSTEM_ACCESS_EDIT_EVENT_DB))
   {
      *error = Refusal(TEXT_NO_EDIT_RIGHTS);
      return 0;
   }
   std::shared_ptr<EventTemplate> found = FindNamedTemplate(arguments, error);
   if (found == nullptr)
      return 0;
   if (found->getCode() < FIRST_USER_EVENT_CODE)
   {
      *error = Refusal(systemRefusal);
      return 0;
   }
   return found->getCode();
}

// The changes the arguments ask for, as the core's template JSON; false
// for an unknown severity.
bool TemplateChanges(json_t *arguments, json_t *changes)
{
   static const char *const members[][2] = {{"newName", "name"}, {"message", "message"}, {"description", "description"}, {"tags", "tags"}};
   for (const auto &member : members)
   {
      const char *text = GetJsonStringArgument(arguments, member[0]);
      if (text != nullptr)
         json_object_set_new(changes, member[1], json_string(text));
   }
   const char *severity = GetJsonStringArgument(arguments, "severity");
   if (severity == nullptr)
      return true;
   int code = SeverityOfName(severity);
   if (code < 0)
      return false;
   json_object_set_new(changes, "severity", json_integer(code));
   return true;
}
} // namespace

std::string F_GetEventTemplate(json_t *arguments, uint32_t userId)
{
   if (!HasSystemRight(userId, SYSTEM_ACCESS_VIEW_EVENT_DB))
      return Refusal("User does not have rights to view event configuration");
   std::string error;
   std::shared_ptr<EventTemplate> found = FindNamedTemplate(arguments, &error);
   return (found != nullptr) ? JsonResult(found->toJson()) : error;
}

std::string F_CreateEventTemplate(json_t *arguments, uint32_t userId)
{
   if (!HasSystemRight(userId, SYSTEM_ACCESS_EDIT_EVENT_DB))
      return Refusal(TEXT_NO_EDIT_RIGHTS);
   const char *name = NonEmptyText(arguments, "name");
   if (name == nullptr)
      return Refusal("Event template name is required");
   const char *severityName = NonEmptyText(arguments, "severity");
   if (severityName == nullptr)
      return Refusal("Event severity is required");
   int severity = SeverityOfName(severityName);
   if (severity < 0)
      return Refusal(TEXT_INVALID_SEVERITY);
   const char *message = NonEmptyText(arguments, "message");
   if (message == nullptr)
      return Refusal("Event message template is required");

   json_t *definition = json_pack("{s:s,s:i,s:i,s:s}", "name", name, "severity", severity, "flags", EF_LOG, "message", message);
   for (const char *member : {"description", "tags"})
   {
      const char *text = GetJsonStringArgument(arguments, member);
      if (text != nullptr)
         json_object_set_new(definition, member, json_string(text));
   }
   json_t *created = nullptr;
   uint32_t rcc = CreateEventTemplateFromJson(definition, &created);
   json_decref(definition);
   uint32_t code = static_cast<uint32_t>(json_integer_value(json_object_get(created, "code")));
   json_decref(created);
   if (rcc == RCC_SUCCESS)
      return Sentence("Event template \"%s\" created successfully with code %u", name, code);
   static const FailureText failures[] = {{RCC_DB_FAILURE, "Database error occurred while creating event template"},
                                          {RCC_EVENT_NAME_EXISTS, TEXT_NAME_EXISTS},
                                          {RCC_INVALID_OBJECT_NAME, TEXT_INVALID_NAME}};
   return TextOfFailure(rcc, failures, "Failed to create event template");
}

std::string F_ModifyEventTemplate(json_t *arguments, uint32_t userId)
{
   std::string error;
   uint32_t code = FindChangeableTemplate(
       arguments, userId, "Cannot modify system event templates. Only user-defined templates (code >= 100000) can be modified.", &error);
   if (code == 0)
      return error;
   json_t *changes = json_object();
   if (!TemplateChanges(arguments, changes))
   {
      json_decref(changes);
      return Refusal(TEXT_INVALID_SEVERITY);
   }
   if (json_object_size(changes) == 0)
   {
      json_decref(changes);
      return Refusal("No modifications specified. Provide at least one of: newName, severity, message, description, tags");
   }
   json_t *oldValue = nullptr, *newValue = nullptr;
   uint32_t rcc = ModifyEventTemplateFromJson(code, changes, &oldValue, &newValue);
   json_decref(changes);
   json_decref(oldValue);
   json_decref(newValue);
   if (rcc == RCC_SUCCESS)
      return Sentence("Event template with code %u modified successfully", code);
   static const FailureText failures[] = {{RCC_DB_FAILURE, "Database error occurred while modifying event template"},
                                          {RCC_INVALID_OBJECT_NAME, TEXT_INVALID_NAME},
                                          {RCC_INVALID_EVENT_CODE, TEXT_TEMPLATE_NOT_FOUND},
                                          {RCC_EVENT_NAME_EXISTS, TEXT_NAME_EXISTS}};
   return TextOfFailure(rcc, failures, "Failed to modify event template");
}

std::string F_DeleteEventTemplate(json_t *arguments, uint32_t userId)
{
   std::string error;
   uint32_t code = FindChangeableTemplate(
       arguments, userId, "Cannot delete system event templates. Only user-defined templates (code >= 100000) can be deleted.", &error);
   if (code == 0)
      return error;
   uint32_t rcc = DeleteEventTemplate(code);
   if (rcc == RCC_SUCCESS)
      return Sentence("Event template with code %u deleted successfully", code);
   static const FailureText failures[] = {{RCC_INVALID_EVENT_CODE, TEXT_TEMPLATE_NOT_FOUND},
                                          {RCC_DB_FAILURE, "Database error occurred while deleting event template"}};
   return TextOfFailure(rcc, failures, "Failed to delete event template");
}
