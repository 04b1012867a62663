// The "web-services" skill: web service definitions listed and read in their
// sanitized form, created and updated through the core's one transaction
// with an audit record, and its function table. A changed URL that leads to
// another scheme, host or port drops the stored login and password unless
// the same change gives them again, so stored credentials never follow a
// definition to a host their owner did not choose.
#include "aikit.h"
#include "registration.h"
#include "websvc.h"

#include <ovcore-dc-services-websvc.h>
#include <ovcore-security-audit.h>
#include <ovcore-security-system-rights.h>
#include <ovcore-security-users.h>
#include <ovjson.h>
#include <ovrcc.h>
#include <ovtext.h>
#include <ovunicode-string.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <strings.h>

namespace
{
const char DEFINITION_NOT_FOUND[] = "Web service definition not found";
// In milliseconds; a new definition gets it unless the arguments name another timeout.
const uint32_t DEFAULT_REQUEST_TIMEOUT = 30000;

// The form is the caller's to release.
struct FormRelease
{
   void operator()(json_t *form) const { json_decref(form); }
};
using Form = std::unique_ptr<json_t, FormRelease>;

// One system right covers reading and changing definitions, and the list, get, create and update
// handlers each ask for it before anything else.
bool MayManageDefinitions(uint32_t userId)
{
   return (GetEffectiveSystemRights(userId) & SYSTEM_ACCESS_WEB_SERVICE_DEFINITIONS) != 0;
}

// The range is checked before the narrowing, which would otherwise turn 4294967297 into ID 1. An
// ID of 0 means no definition, which is also what DecimalNumber returns for text that is not a
// number.
std::shared_ptr<WebServiceDefinition> FindDefinitionById(int64_t id)
{
   return ((id > 0) && (id <= UINT32_MAX)) ? FindWebServiceDefinition(static_cast<uint32_t>(id)) : nullptr;
}

// The value of a whole text of decimal digits, 0 for anything else.
int64_t DecimalNumber(const char *text)
{
   // strtoull accepts leading spaces and signs, so " 5" and "-1" have to be turned away here.
   if (!isdigit(static_cast<unsigned char>(text[0])))
      return 0;
   // strtoull reports overflow only through errno, which it never clears itself, so an old value
   // has to be removed first.
   errno = 0;
   char *end;
   unsigned long long value = strtoull(text, &end, 10);
   // All of the text must have been used and the value must fit 32 bits: "12" gives 12, while
   // "12ab" and "4294967296" give 0.
   return ((*end == 0) && (errno == 0) && (value <= UINT32_MAX)) ? static_cast<int64_t>(value) : 0;
}

// The String has to stay in a local variable, because the search works on its buffer.
bool ContainsIgnoringCase(json_t *definition, const char *member, const std::wstring &filter)
{
   String text = json_object_get_text(definition, member);
   return ov_wcsistr(text.cstr(), filter.c_str()) != nullptr;
}

// The code of the name among the names in any letter case, -1 for none.
int CodeOfName(const char *name, const char *const *names, size_t count)
{
   for (size_t code = 0; code < count; code++)
      if (strcasecmp(name, names[code]) == 0)
         return static_cast<int>(code);
   return -1;
}

// An argument that is absent or not a string leaves the form's member as it was. That is how an
// update keeps values it was not given, while an empty string does overwrite.
void CopyString(json_t *arguments, const char *argument, json_t *form, const char *member)
{
   json_t *value = json_object_get(arguments, argument);
   // json_object_set takes a reference of its own, as it must: the value is borrowed from the
   // arguments, and json_object_set_new would take over a reference that belongs to them.
   if (json_is_string(value))
      json_object_set(form, member, value);
}

// The integer counterpart of CopyString. A number sent as text, such as "5000", is ignored and the
// form keeps its value.
void CopyInteger(json_t *arguments, const char *argument, json_t *form, const char *member)
{
   json_t *value = json_object_get(arguments, argument);
   if (json_is_integer(value))
      json_object_set(form, member, value);
}

// A coded name: true when it is absent, of another type or one of the names.
bool CopyCode(json_t *arguments, const char *argument, const char *const *names, size_t count, json_t *form, const char *member)
{
   const char *name = json_string_value(json_object_get(arguments, argument));
   if (name == nullptr)
      return true;
   int code = CodeOfName(name, names, count);
   if (code < 0)
      return false;
   json_object_set_new(form, member, json_integer(code));
   return true;
}

// Ties a boolean argument to its bit in the form's "flags" number.
struct FlagArgument
{
   const char *name;
   uint32_t bit;
};
const FlagArgument FLAG_ARGUMENTS[] = {{"verify_certificate", WS_VERIFY_CERTIFICATE},
                                       {"verify_host", WS_VERIFY_HOST},
                                       {"follow_location", WS_FOLLOW_LOCATION},
                                       {"force_plain_text_parser", WS_FORCE_PLAIN_TEXT_PARSER}};

// Starts from the flags already in the form, 0 if there are none, and touches only the bits whose
// argument is a real boolean: true sets the bit, false clears it, and anything else leaves it. An
// update with just verify_host false therefore keeps the other three.
void CopyFlags(json_t *arguments, json_t *form)
{
   uint32_t flags = static_cast<uint32_t>(json_object_get_integer_or(form, "flags", 0));
   for (const FlagArgument &flag : FLAG_ARGUMENTS)
   {
      json_t *value = json_object_get(arguments, flag.name);
      if (json_is_true(value))
         flags |= flag.bit;
      else if (json_is_false(value))
         flags &= ~flag.bit;
   }
   json_object_set_new(form, "flags", json_integer(flags));
}

// The function's arguments into a definition's JSON form; a refusal, or
// empty when they were taken.
std::string ApplyWebServiceArguments(json_t *arguments, json_t *form)
{
   CopyString(arguments, "name", form, "name");
   CopyString(arguments, "description", form, "description");
   CopyString(arguments, "url", form, "url");
   if (!CopyCode(arguments, "http_request_method", WEB_SERVICE_METHOD_NAMES, WEB_SERVICE_METHOD_COUNT, form, "httpRequestMethod"))
      return Refusal("Invalid HTTP request method specified. Supported: GET, POST, PUT, DELETE, PATCH");
   CopyString(arguments, "request_data", form, "requestData");
   if (!CopyCode(arguments, "auth_type", WEB_SERVICE_AUTH_TYPE_NAMES, WEB_SERVICE_AUTH_TYPE_COUNT, form, "authType"))
      return Refusal("Invalid authentication type specified. Supported: none, basic, digest, ntlm, bearer, any, anysafe");
   CopyString(arguments, "login", form, "login");
   CopyString(arguments, "password", form, "password");
   CopyInteger(arguments, "request_timeout", form, "requestTimeout");
   CopyInteger(arguments, "cache_retention_time", form, "cacheRetentionTime");
   CopyFlags(arguments, form);
   // The given object replaces the whole "headers" member instead of being merged into it, so an
   // update has to list every header that should remain.
   json_t *headers = json_object_get(arguments, "headers");
   if (json_is_object(headers))
      json_object_set(form, "headers", headers);
   return std::string();
}

// A URL moved to another destination keeps no credential the change does
// not give again: an empty password replaces the stored one.
void DropCredentialsForMovedUrl(json_t *arguments, const std::string &storedUrl, json_t *form)
{
   const char *url = json_string_value(json_object_get(form, "url"));
   if ((url == nullptr) || IsSameUrlDestination(storedUrl, url))
      return;
   // Looks at the arguments rather than the form, because the form of an update already holds the
   // stored login and could not show whether this change gave one.
   if (!json_is_string(json_object_get(arguments, "login")))
      json_object_set_new(form, "login", json_string(""));
   if (!json_is_string(json_object_get(arguments, "password")))
      json_object_set_new(form, "password", json_string(""));
}

// Builds a fresh JSON form from the definition and masks that, so the definition itself keeps its
// real credentials.
std::string SanitizedDefinition(const WebServiceDefinition &definition)
{
   json_t *form = definition.toJson();
   SanitizeWebServiceJson(form);
   return JsonResult(form);
}

// Builds the definition from the form, checks and stores it.
std::string SaveWebServiceDefinition(json_t *form, uint32_t id, uint32_t userId)
{
   // The name is checked here for both callers, because an update can also try to set an empty
   // one.
   const char *name = json_string_value(json_object_get(form, "name"));
   if ((name == nullptr) || (*name == 0))
      return Refusal("Web service definition name must be provided and cannot be empty");
   std::shared_ptr<WebServiceDefinition> namesake = FindWebServiceDefinition(UTF8ToWide(name).c_str());
   // A definition may keep its own name: updating ID 7 finds itself as the namesake and passes.
   // With id 0 any namesake leads to a refusal, as existing definitions have other IDs.
   if ((namesake != nullptr) && (namesake->id != id))
      return Refusal("Web service definition with this name already exists");

   // A new object is built even for an update, so the definition the caller looked up is not
   // edited in place, and a refusal up to this point changes nothing.
   auto definition = std::make_shared<WebServiceDefinition>(form, id);
   uint32_t rcc = ModifyWebServiceDefinition(definition);
   // The failed attempt goes into the audit log as well, and the model gets the core's numeric
   // code.
   if (rcc != RCC_SUCCESS)
   {
      WriteAuditLog(L"SYSCFG", false, userId, nullptr, 0, 0, L"AI assistant failed to modify web service definition \"%ls\"",
                    definition->name.cstr());
      return Refusal("Cannot save web service definition (error " + std::to_string(rcc) + ")");
   }
   // Takes the ID from the definition rather than from the parameter, which is 0 for a new one.
   WriteAuditLog(L"SYSCFG", true, userId, nullptr, 0, 0, L"AI assistant %ls web service definition \"%ls\" [%u]",
                 (id == 0) ? L"created" : L"modified", definition->name.cstr(), definition->id);
   return SanitizedDefinition(*definition);
}
} // namespace

// Returns an empty array, not a refusal, when nothing matches the filter.
std::string F_ListWebServices(json_t *arguments, uint32_t userId)
{
   if (!MayManageDefinitions(userId))
      return Refusal("User does not have rights to read web service definitions");
   const char *filterText = GetJsonStringArgument(arguments, "filter", "");
   std::wstring filter = UTF8ToWide(filterText);
   // This array and the kept one are both owned here; the definitions inside are borrowed from it
   // while the loop runs.
   json_t *all = GetWebServiceDefinitionsAsJson();
   json_t *kept = json_array();
   size_t index;
   json_t *definition;
   json_array_foreach(all, index, definition)
   {
      // One match in name, description or URL is enough, and an empty filter keeps every
      // definition.
      if (!filter.empty() && !ContainsIgnoringCase(definition, "name", filter) &&
          !ContainsIgnoringCase(definition, "description", filter) && !ContainsIgnoringCase(definition, "url", filter))
         continue;
      // Masks the entry in place, before it is added to the array that is returned.
      SanitizeWebServiceJson(definition);
      // The append adds a reference, so the kept entries survive the release of the full list
      // below, while the skipped ones are freed with it.
      json_array_append(kept, definition);
   }
   json_decref(all);
   return JsonResult(kept);
}

// Returns the sanitized form plus a template for metric names: a definition called "Weather" gives
// "Weather:<path>", the same pattern F_TestWebServicePath fills in for a path that worked.
std::string F_GetWebService(json_t *arguments, uint32_t userId)
{
   if (!MayManageDefinitions(userId))
      return Refusal("User does not have rights to read web service definitions");
   std::shared_ptr<WebServiceDefinition> definition = FindDefinitionByArgument(arguments);
   if (definition == nullptr)
      return Refusal(DEFINITION_NOT_FOUND);
   json_t *form = definition->toJson();
   SanitizeWebServiceJson(form);
   json_object_set_new(form, "dciMetricNameTemplate", json_string((WideToUTF8(definition->name.cstr()) + ":<path>").c_str()));
   return JsonResult(form);
}

// Starts from a form holding only the default timeout, lays the arguments over it and saves it
// under id 0.
std::string F_CreateWebService(json_t *arguments, uint32_t userId)
{
   if (!MayManageDefinitions(userId))
      return Refusal("User does not have rights to configure web service definitions");
   // The default goes in before the arguments are applied, so that a given request_timeout
   // replaces it.
   Form form(json_pack("{s:i}", "requestTimeout", DEFAULT_REQUEST_TIMEOUT));
   std::string refusal = ApplyWebServiceArguments(arguments, form.get());
   if (!refusal.empty())
      return refusal;
   // Only create needs this check, since an update begins with the stored definition's members.
   // The name is checked later, in SaveWebServiceDefinition.
   if (!json_is_string(json_object_get(form.get(), "url")))
      return Refusal("Web service URL must be provided");
   return SaveWebServiceDefinition(form.get(), 0, userId);
}

// Lays the arguments over the stored definition's complete form and saves the outcome under the
// same ID.
std::string F_UpdateWebService(json_t *arguments, uint32_t userId)
{
   if (!MayManageDefinitions(userId))
      return Refusal("User does not have rights to configure web service definitions");
   std::shared_ptr<WebServiceDefinition> definition = FindDefinitionByArgument(arguments);
   if (definition == nullptr)
      return Refusal(DEFINITION_NOT_FOUND);
   // This form must not go through SanitizeWebServiceJson: it is saved again, and the masks would
   // then replace the real values.
   Form form(definition->toJson());
   std::string refusal = ApplyWebServiceArguments(arguments, form.get());
   if (!refusal.empty())
      return refusal;
   // The stored URL comes from the definition, because the one in the form may already have been
   // overwritten by the arguments.
   DropCredentialsForMovedUrl(arguments, WideToUTF8(definition->url.cstr()), form.get());
   return SaveWebServiceDefinition(form.get(), definition->id, userId);
}

// Shared by the definition handlers and the web service calls. It checks no rights, so each caller
// does that itself.
std::shared_ptr<WebServiceDefinition> FindDefinitionByArgument(json_t *arguments)
{
   json_t *service = json_object_get(arguments, "service");
   // An integer is taken strictly as an ID, with no second attempt by name.
   if (json_is_integer(service))
      return FindDefinitionById(json_integer_value(service));
   const char *text = json_string_value(service);
   if ((text == nullptr) || (*text == 0))
      return nullptr;
   // Text made of digits is tried as an ID first and as a name only if that finds nothing. With a
   // definition of ID 15 and another one named "15", the text "15" gives the first.
   std::shared_ptr<WebServiceDefinition> byId = FindDefinitionById(DecimalNumber(text));
   return (byId != nullptr) ? byId : FindWebServiceDefinition(UTF8ToWide(text).c_str());
}

// The function table of the skill. The parameter names must match the keys the handlers read from
// their arguments, because a misspelled one would simply be treated as absent. Only the list and
// get functions are registered as SKILL_READS; the two that send a request through a proxy agent
// are SKILL_CHANGES, like create and update.
std::vector<AssistantFunction> WebServicesFunctions()
{
   return {
       SkillFunction(
           "list-web-services",
           "Get list of configured web service definitions with their URL, HTTP method, authentication type, timeouts, and headers. "
           "Credentials are never returned. Use this to find out which web services are already configured before creating a new one.",
           {{"filter", "optional filter to select definitions by name, description, or URL (partial match, case insensitive)"}},
           F_ListWebServices, SKILL_READS),
       SkillFunction("get-web-service",
                     "Get full configuration of a single web service definition, including the metric name template to use when creating a "
                     "data collection item based on it. Credentials are never returned.",
                     {{"service", "name or ID of the web service definition (mandatory)"}}, F_GetWebService, SKILL_READS),
       SkillFunction(
           "query-web-service",
           "Call a web service against a monitored object and return the raw response document, HTTP response code, and the actual URL "
           "that was called. The request is sent by the agent on the object's effective web service proxy, exactly as it would be during "
           "data collection, and always hits the live service rather than the agent response cache. Use this to see what an API actually "
           "returns before proposing data extraction paths, and to diagnose failing web service metrics. Large documents are truncated.",
           {{"object",
             "name or ID of the object the web service is queried for, used as context for macro expansion in URL and headers (mandatory)"},
            {"service", "name or ID of the web service definition (mandatory)"},
            {"args", "optional array of string arguments substituted into URL and headers as macros $1, $2, and so on", "array"}},
           F_QueryWebService, SKILL_CHANGES),
       SkillFunction(
           "test-web-service-path",
           "Resolve a data extraction path against a web service response and return the extracted value or list of values. Path syntax is "
           "JSONPath for JSON responses and XPath for XML responses. Use this to confirm that a path proposed from the response document "
           "actually works before creating a data collection item; on success the exact metric name for that item is returned. Note that "
           "the response may come from the agent response cache according to the definition's cache retention time.",
           {{"object", "name or ID of the object the web service is queried for (mandatory)"},
            {"service", "name or ID of the web service definition (mandatory)"},
            {"path", "data extraction path to resolve, for example /data/cpu/load or //sensor[@id='1']/value (mandatory)"},
            {"type", "what the path is expected to produce: 'value' for a single value used by a normal metric, or 'list' for a list of "
                     "values used for instance discovery (default: value)"},
            {"args", "optional array of string arguments substituted into URL and headers as macros $1, $2, and so on", "array"}},
           F_TestWebServicePath, SKILL_CHANGES),
       SkillFunction(
           "create-web-service",
           "Create new web service definition. Prefer asking the user to configure credentials in the management client instead of passing "
           "them here, because everything passed to this function is sent to the configured AI provider.",
           {{"name", "definition name, used as first part of metric name in data collection items (mandatory)"},
            {"url", "service URL, may contain macros expanded in context of the queried object (mandatory)"},
            {"description", "optional description"},
            {"http_request_method", "HTTP request method: GET, POST, PUT, DELETE, PATCH (default: GET)"},
            {"request_data", "optional request body for POST, PUT, and PATCH requests"},
            {"auth_type", "authentication type: none, basic, digest, ntlm, bearer, any, anysafe (default: none)"},
            {"login", "login name, or access token for bearer authentication (optional)"},
            {"password", "password (optional)"},
            {"headers", "optional JSON object with additional HTTP headers as name/value pairs", "object"},
            {"request_timeout", "request timeout in milliseconds (default: 30000)", "integer"},
            {"cache_retention_time",
             "how long agent may reuse cached response for subsequent requests, in milliseconds (default: 0, no caching)", "integer"},
            {"verify_certificate", "verify peer TLS certificate (default: false)", "boolean"},
            {"verify_host", "verify that TLS certificate matches host name (default: false)", "boolean"},
            {"follow_location", "follow HTTP redirects (default: false)", "boolean"},
            {"force_plain_text_parser", "treat response as plain text instead of detecting JSON or XML (default: false)", "boolean"}},
           F_CreateWebService, SKILL_CHANGES),
       SkillFunction(
           "update-web-service",
           "Update existing web service definition. Only provided properties are changed, all others keep their current values. "
           "Credentials that are not provided are preserved.",
           {{"service", "name or ID of the web service definition to update (mandatory)"},
            {"name", "new definition name (optional)"},
            {"url", "new service URL (optional)"},
            {"description", "new description (optional)"},
            {"http_request_method", "new HTTP request method: GET, POST, PUT, DELETE, PATCH (optional)"},
            {"request_data", "new request body (optional)"},
            {"auth_type", "new authentication type: none, basic, digest, ntlm, bearer, any, anysafe (optional)"},
            {"login", "new login name, or access token for bearer authentication (optional)"},
            {"password", "new password (optional)"},
            {"headers",
             "new complete set of additional HTTP headers as a JSON object with name/value pairs, replaces existing headers (optional)",
             "object"},
            {"request_timeout", "new request timeout in milliseconds (optional)", "integer"},
            {"cache_retention_time", "new agent response cache retention time in milliseconds (optional)", "integer"},
            {"verify_certificate", "new value of peer TLS certificate verification flag (optional)", "boolean"},
            {"verify_host", "new value of TLS host name verification flag (optional)", "boolean"},
            {"follow_location", "new value of HTTP redirect following flag (optional)", "boolean"},
            {"force_plain_text_parser", "new value of plain text parser flag (optional)", "boolean"}},
           F_UpdateWebService, SKILL_CHANGES)};
}
