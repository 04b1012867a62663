// "record-observation": the model's way to record a finding of the AI
// operator whose iteration it works in, with a severity, an optional object
// the owner may read and typed references people can follow.
#include "ai-operator-instance.h"
#include "ovcore-ai-functions.h"
#include "ovcore-objects-access-rights.h"
#include "ovcore-objects-netobj.h"

#include <ovjson.h>

#include <cctype>
#include <cstring>
#include <string>
#include <strings.h>

namespace
{
// The position in this array is the severity number, so "minor" is 2; reordering the names would
// change what is stored.
const char *const SEVERITY_NAMES[] = {"normal", "warning", "minor", "major", "critical"};
const char *const REFERENCE_TYPES[] = {"alarm", "event", "dci", "object", "incident", "check", "text"};

// 0 to 4, or -1 for a value that names no severity.
int ReadSeverity(json_t *member)
{
   // Names match in any letter case, so "Critical" gives 4, but digits sent as text, such as "3",
   // match no name and are refused.
   if (json_is_string(member))
   {
      for (int severity = 0; severity < 5; severity++)
         if (strcasecmp(json_string_value(member), SEVERITY_NAMES[severity]) == 0)
            return severity;
      return -1;
   }
   // Anything that is neither text, an integer nor true counts as 0, so an absent severity records
   // a normal observation.
   json_int_t severity = json_is_integer(member) ? json_integer_value(member) : (json_is_true(member) ? 1 : 0);
   // The range is tested at full width before the cast; otherwise a huge integer could be narrowed
   // into a valid severity.
   return ((severity >= 0) && (severity <= 4)) ? static_cast<int>(severity) : -1;
}

// "type:value" with a known lower-case type and a value; every type but
// "text" names a record by a number.
bool IsValidReference(json_t *element)
{
   if (!json_is_string(element))
      return false;
   const char *text = json_string_value(element);
   const char *colon = strchr(text, ':');
   if ((colon == nullptr) || (colon[1] == 0))
      return false;
   std::string type(text, colon - text);
   // The type must match exactly: "alarm:12" and "text:disk swap" pass, "Alarm:12" and "alarm:x"
   // do not. The cast is needed because isdigit is undefined for negative char values, which UTF-8
   // bytes can be.
   for (const char *known : REFERENCE_TYPES)
      if (type == known)
         return (type == "text") || isdigit(static_cast<unsigned char>(colon[1]));
   return false;
}

// Every argument is checked before anything is recorded, so an error leaves no partial
// observation. Errors are returned as text the model can read and act on within the same
// conversation.
std::string RecordObservation(json_t *arguments, uint32_t userId)
{
   // The operator is set by the iteration around its request to the model, so the same function
   // called from an ordinary chat ends here. The shared reference keeps the operator alive until
   // the observation is stored.
   std::shared_ptr<AIOperatorInstance> instance = GetCurrentAIOperator();
   if (instance == nullptr)
      return "Error: this function can only be used during AI operator execution";
   // json_string_value gives null for a missing member and for one that is not a string, so a
   // numeric title is refused like an absent one.
   const char *title = json_string_value(json_object_get(arguments, "title"));
   if ((title == nullptr) || (*title == 0))
      return "Error: title parameter is required";
   int severity = ReadSeverity(json_object_get(arguments, "severity"));
   if (severity < 0)
      return "Error: invalid severity value";

   // Stays 0 when the observation names no object.
   uint32_t objectId = 0;
   if (json_object_get(arguments, "object") != nullptr)
   {
      std::shared_ptr<NetObj> object = FindObjectByNameOrId(arguments, "object", -1);
      if (object == nullptr)
         return "Error: object not found";
      // Checked against the user the function runs for, so the model cannot attach a finding to an
      // object that user may not read.
      if (!object->checkAccessRights(userId, OBJECT_ACCESS_READ))
         return "Error: access to object denied";
      objectId = object->getId();
   }
   // Body is optional: a missing or non-string value becomes null, which
   // RecordAIOperatorObservation accepts.
   const char *body = json_string_value(json_object_get(arguments, "body"));

   std::string references;
   json_t *referenceList = json_object_get(arguments, "references");
   // A value that is not an array is treated as no references. Within an array, one invalid
   // element rejects the whole call, and the position reported counts from 0.
   if (json_is_array(referenceList))
   {
      size_t index;
      json_t *element;
      json_array_foreach(referenceList, index, element)
      {
         if (!IsValidReference(element))
            return "Error: invalid reference at position " + std::to_string(index) +
                   " (expected \"alarm:<id>\", \"event:<id>\", \"dci:<id>\", \"object:<id>\", \"incident:<id>\", or \"text:<free-form text>\")";
      }
      char *text = json_dumps(referenceList, 0);
      // Copied so that the buffer from json_dumps can be freed at once. An empty array yields
      // "[]", which is passed on as text and not as null.
      references = text;
      free(text);
   }

   int64_t id = RecordAIOperatorObservation(*instance, severity, title, body, references.empty() ? nullptr : references.c_str(), objectId);
   if (id < 0)
      return "Error: cannot record observation";
   return "Observation recorded with ID " + std::to_string(id);
}
} // namespace

void RegisterAIOperatorObservationFunction()
{
   // The parameter names here must match the keys RecordObservation reads, since the model learns
   // them only from this description.
   RegisterAIAssistantFunction(
       "record-observation",
       "Record a monitoring observation (available only during AI operator execution). Use this to record notable findings: anomalies, "
       "degradations, recoveries, notable trends. Observations are stored persistently and reviewed by human operators.",
       {{"title", "Short title of the observation (max 255 chars)"},
        {"severity", "Severity: 'normal', 'warning', 'minor', 'major', or 'critical'"},
        {"body", "Optional: detailed description of the observation"},
        {"object", "Optional: name or ID of the Orvane object this observation relates to"},
        {"references",
         "Optional: array of typed references supporting the observation, each in form <type>:<id> - \"alarm:<alarm ID>\", \"event:<event "
         "log record ID>\", \"dci:<DCI ID>\", \"object:<object ID>\", \"incident:<incident ID>\"; use \"text:<free-form text>\" for anything "
         "else. Bare IDs are rejected.",
         "array", "string"}},
       RecordObservation);
}
