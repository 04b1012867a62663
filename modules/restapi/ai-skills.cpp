// The AI assistant's catalogue of skills and functions, and the list of
// names an administrator took out of the model's reach. A name may stand in
// the list before anything registers it, so the catalogue shows such names
// apart.
#include "ai-management.h"

#include <ovcore-ai-functions.h>
#include <ovcore-ai-skills.h>
#include <ovcore-security-system-rights.h>

#include <ovunicode.h>

#include <cstring>

namespace
{
// Gives the word for the audit entries of both change handlers below. Every code but 'F' reads as
// "skill", so the callers let only "S" and "F" through before they ask.
const wchar_t *ItemKindName(char type)
{
   return (type == 'F') ? L"function" : L"skill";
}
} // namespace

int H_AISkillsAndFunctions(Context *context)
{
   if (!context->checkSystemAccessRights(SYSTEM_ACCESS_AI_ASSISTANT | SYSTEM_ACCESS_AI_CONFIGURATION))
      return 403;
   // The "o" format takes over the reference that each getter returns, so none of the three is
   // released here.
   json_t *catalogue = json_pack("{s:o,s:o,s:o}", "skills", GetAISkillsAsJson(), "functions", GetAIFunctionsAsJson(), "disabledExtras",
                                 GetAIDisabledExtrasAsJson());
   return AnswerWithDocument(context, catalogue, 200);
}

int H_AIDisabledItemAdd(Context *context)
{
   if (!context->checkSystemAccessRights(SYSTEM_ACCESS_AI_CONFIGURATION))
      return 403;
   json_t *request = context->getRequestDocument();
   if (request == nullptr)
      return 400;
   // Null for a missing member as well as for one that is not a string, so the test below covers
   // both. The characters belong to the request document and are not freed here.
   const char *type = json_string_value(json_object_get(request, "type"));
   // The whole string is compared, so "SF" or "s" is refused and type[0] then holds the complete
   // code.
   if ((type == nullptr) || (strcmp(type, "S") != 0 && strcmp(type, "F") != 0))
   {
      context->setErrorResponse("Invalid or missing \"type\" field (must be \"S\" or \"F\")");
      return 400;
   }
   const char *name = json_string_value(json_object_get(request, "name"));
   if ((name == nullptr) || (*name == 0))
   {
      context->setErrorResponse("Invalid or missing \"name\" field");
      return 400;
   }
   if (!AddAIDisabledItem(type[0], name))
   {
      context->setErrorResponse("Database failure");
      return 500;
   }
   // Reached only after the change succeeded. Type "F" with name "x" is logged as: AI function "x"
   // added to disabled list.
   context->writeAuditLog(L"SYSCFG", true, 0, L"AI %ls \"%ls\" added to disabled list", ItemKindName(type[0]), String(name).cstr());
   return 204;
}

int H_AIDisabledItemRemove(Context *context)
{
   if (!context->checkSystemAccessRights(SYSTEM_ACCESS_AI_CONFIGURATION))
      return 403;
   const wchar_t *type = context->getPlaceholderValue(L"item-type");
   if ((type == nullptr) || (wcscmp(type, L"S") != 0 && wcscmp(type, L"F") != 0))
   {
      context->setErrorResponse("Invalid item type (must be \"S\" or \"F\")");
      return 400;
   }
   const wchar_t *name = context->getPlaceholderValue(L"item-name");
   if ((name == nullptr) || (*name == 0))
   {
      context->setErrorResponse("Invalid item name");
      return 400;
   }
   // The stored names are no longer than this.
   char utf8Name[128];
   wchar_to_utf8(name, -1, utf8Name, sizeof(utf8Name));
   // Only L"S" or L"F" gets this far, so narrowing the wide character loses nothing.
   auto itemType = static_cast<char>(type[0]);
   if (!RemoveAIDisabledItem(itemType, utf8Name))
   {
      context->setErrorResponse("Database failure");
      return 500;
   }
   // Logs the converted name, which is the text the removal was given, rather than the
   // placeholder.
   context->writeAuditLog(L"SYSCFG", true, 0, L"AI %ls \"%ls\" removed from disabled list", ItemKindName(itemType),
                          String(utf8Name).cstr());
   return 204;
}
