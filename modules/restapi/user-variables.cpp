// The per-user variables web clients keep on the server: listed by a name
// pattern, read, set and deleted by their user, or by one who manages
// users. Variables are no security records, so they get no audit records.
#include "users.h"

#include <ovcore-security-passwords.h>

#include <ovjson.h>
#include <ovrcc.h>
#include <ovunicode-string.h>

#include <map>
#include <string>

namespace
{
// Returns a new object that the caller owns; the handlers pass it straight to AnswerWithDocument
// and do not release it themselves.
json_t *VariableToJson(const wchar_t *name, const wchar_t *value)
{
   json_t *json = json_object();
   json_object_set_new(json, "name", json_string_w(name));
   json_object_set_new(json, "value", json_string_w(value));
   return json;
}

// Gives an empty name instead of null when the route has no such placeholder, so callers can pass
// the result on unchecked. A non-null result points to text held by the context, not to a copy.
const wchar_t *VariableName(Context *context)
{
   const wchar_t *name = context->getPlaceholderValue(L"variable-name");
   return (name != nullptr) ? name : L"";
}

// Shared ending for each result code a handler does not single out, whatever the code was.
int AnswerDatabaseFailure(Context *context)
{
   context->setErrorResponse("Database failure");
   return 500;
}
} // namespace

int H_UserVariableList(Context *context)
{
   uint32_t userId;
   int status;
   // The status is set only when this returns false, so it must not be read after a success.
   if (!GetOwnAccountFromRequest(context, &userId, &status))
      return status;
   const char *patternParameter = context->getQueryParameter("pattern");
   String pattern = (patternParameter != nullptr) ? String(patternParameter) : String(L"");
   std::map<std::wstring, std::wstring> variables;
   if (EnumerateUserVariables(userId, pattern, &variables) != RCC_SUCCESS)
      return AnswerDatabaseFailure(context);
   json_t *answer = json_object();
   // The answer is one object keyed by variable name, not an array: a variable "theme" holding
   // "dark" becomes {"theme": "dark"}. The temporary UTF-8 key lives until the call ends, which is
   // enough because Jansson copies keys.
   for (const auto &[name, value] : variables)
      json_object_set_new(answer, WideToUTF8(name.c_str()).c_str(), json_string_w(value.c_str()));
   return AnswerWithDocument(context, answer, 200);
}

int H_UserVariableGet(Context *context)
{
   uint32_t userId;
   int status;
   if (!GetOwnAccountFromRequest(context, &userId, &status))
      return status;
   std::wstring value;
   uint32_t rcc = GetUserVariable(userId, VariableName(context), &value);
   // An absent variable is told apart from a failed read: 404 here, 500 below.
   if (rcc == RCC_VARIABLE_NOT_FOUND)
   {
      context->setErrorResponse("Variable not found");
      return 404;
   }
   if (rcc != RCC_SUCCESS)
      return AnswerDatabaseFailure(context);
   return AnswerWithDocument(context, VariableToJson(VariableName(context), value.c_str()), 200);
}

int H_UserVariableSet(Context *context)
{
   uint32_t userId;
   int status;
   if (!GetOwnAccountFromRequest(context, &userId, &status))
      return status;
   json_t *request = RequireRequestDocument(context, "H_UserVariableSet");
   if (request == nullptr)
   {
      context->setErrorResponse("Invalid request document");
      return 400;
   }
   json_t *value = json_object_get(request, "value");
   // Only a JSON string passes. A missing member, null or the number 5 gets 400, while "5" is
   // stored as text.
   if (!json_is_string(value))
   {
      context->setErrorResponse("Missing or non-string value");
      return 400;
   }
   String text(json_string_value(value));
   uint32_t rcc = SetUserVariable(userId, VariableName(context), text);
   // The name is not checked before the call; a refused one comes back as this code and is the
   // client's error.
   if (rcc == RCC_INVALID_OBJECT_NAME)
   {
      context->setErrorResponse("Invalid variable name");
      return 400;
   }
   if (rcc != RCC_SUCCESS)
      return AnswerDatabaseFailure(context);
   // Echoes the text just sent, without reading the variable back.
   return AnswerWithDocument(context, VariableToJson(VariableName(context), text), 200);
}

int H_UserVariableDelete(Context *context)
{
   uint32_t userId;
   int status;
   if (!GetOwnAccountFromRequest(context, &userId, &status))
      return status;
   // No result code is singled out here, so anything but success is answered 500.
   if (DeleteUserVariable(userId, VariableName(context)) != RCC_SUCCESS)
      return AnswerDatabaseFailure(context);
   return 204;
}
