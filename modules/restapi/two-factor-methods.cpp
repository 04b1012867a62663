// Two-factor authentication methods: listed, read, created, changed and
// deleted, and the drivers they can use. Every route needs the right to
// manage methods, since a method's configuration may hold a channel's
// secrets.
#include "two-factor-actions-tunnels.h"

#include "request-texts.h"
#include "result-answers.h"

#include <ovcore-security-2fa.h>
#include <ovcore-security-system-rights.h>

#include <ovjson.h>
#include <ovrcc.h>

namespace
{
// Names and driver names fit 63 characters, descriptions 255.
constexpr size_t METHOD_NAME_LENGTH = 63;
constexpr size_t METHOD_DESCRIPTION_LENGTH = 255;

const ResultAnswer METHOD_ANSWERS[] = {
    {RCC_NO_SUCH_2FA_DRIVER, ANY_OPERATION, 400, "Unknown two-factor authentication driver"},
};

// Compact JSON text of the configuration when it is an object, else empty.
std::string ConfigurationText(json_t *configuration)
{
   if (!json_is_object(configuration))
      return std::string();
   char *text = json_dumps(configuration, JSON_COMPACT);
   std::string result = (text != nullptr) ? text : "";
   free(text);
   return result;
}

// The method as stored, with the status given; without body when it is
// gone meanwhile.
int AnswerMethod(Context *context, const String &name, int status)
{
   json_t *method = Get2FAMethodAsJson(name);
   return (method != nullptr) ? AnswerWithDocument(context, method, status) : status;
}

// The core's result of saving a method: audited and answered with the
// method when it is stored.
int AnswerSavedMethod(Context *context, uint32_t rcc, const String &name, int status, const wchar_t *auditFormat)
{
   if (rcc != RCC_SUCCESS)
      return AnswerResult(context, METHOD_ANSWERS, ANY_OPERATION, rcc);
   context->writeAuditLog(L"SYSCFG", true, 0, auditFormat, name.cstr());
   return AnswerMethod(context, name, status);
}

// ":method-name" when the session may manage methods; empty with the
// status in *status otherwise.
String MethodOfRoute(Context *context, int *status)
{
   if (!context->checkSystemAccessRights(SYSTEM_ACCESS_2FA_METHODS))
   {
      *status = 403;
      return String();
   }
   *status = 400;
   return TwoFactorMethodName(context);
}
} // namespace

String TwoFactorMethodName(Context *context)
{
   const wchar_t *name = context->getPlaceholderValue(L"method-name");
   return (name != nullptr) ? String(name) : String();
}

int H_TwoFactorDriverList(Context *context)
{
   if (!context->checkSystemAccessRights(SYSTEM_ACCESS_2FA_METHODS))
      return 403;
   return AnswerWithDocument(context, Get2FADriversAsJson(), 200);
}

int H_TwoFactorMethodList(Context *context)
{
   if (!context->checkSystemAccessRights(SYSTEM_ACCESS_2FA_METHODS))
      return 403;
   return AnswerWithDocument(context, Get2FAMethodsAsJson(), 200);
}

int H_TwoFactorMethodDetails(Context *context)
{
   int status;
   String name = MethodOfRoute(context, &status);
   if (name.isEmpty())
      return status;
   return Is2FAMethodExists(name) ? AnswerMethod(context, name, 200) : 404;
}

int H_TwoFactorMethodCreate(Context *context)
{
   if (!context->checkSystemAccessRights(SYSTEM_ACCESS_2FA_METHODS))
      return 403;
   json_t *request = context->getRequestDocument();
   if (request == nullptr)
      return 400;
   if (!json_is_string(json_object_get(request, "name")) || !json_is_string(json_object_get(request, "driver")))
   {
      context->setErrorResponse("Missing or invalid required fields (name, driver)");
      return 400;
   }
   String name = GetJsonText(request, "name", String(), METHOD_NAME_LENGTH);
   String driver = GetJsonText(request, "driver", String(), METHOD_NAME_LENGTH);
   String description = GetJsonText(request, "description", String(), METHOD_DESCRIPTION_LENGTH);
   if (Is2FAMethodExists(name))
   {
      context->setErrorResponse("Two-factor authentication method with this name already exists");
      return 409;
   }
   std::string configuration = ConfigurationText(json_object_get(request, "configuration"));
   uint32_t rcc = Modify2FAMethod(name, driver, description, configuration.c_str());
   return AnswerSavedMethod(context, rcc, name, 201, L"Two-factor authentication method \"%ls\" created");
}

int H_TwoFactorMethodUpdate(Context *context)
{
   int status;
   String name = MethodOfRoute(context, &status);
   if (name.isEmpty())
      return status;
   json_t *current = Get2FAMethodAsJson(name);
   if (current == nullptr)
      return 404;
   json_t *request = context->getRequestDocument();
   if (request == nullptr)
   {
      json_decref(current);
      return 400;
   }
   String driver = GetJsonText(request, "driver", GetJsonText(current, "driver"), METHOD_NAME_LENGTH);
   String description = GetJsonText(request, "description", GetJsonText(current, "description"), METHOD_DESCRIPTION_LENGTH);
   json_t *configuration = json_object_get(request, "configuration");
   std::string configurationText =
       ConfigurationText(json_is_object(configuration) ? configuration : json_object_get(current, "configuration"));
   json_decref(current);
   uint32_t rcc = Modify2FAMethod(name, driver, description, configurationText.c_str());
   return AnswerSavedMethod(context, rcc, name, 200, L"Two-factor authentication method \"%ls\" updated");
}

int H_TwoFactorMethodDelete(Context *context)
{
   int status;
   String name = MethodOfRoute(context, &status);
   if (name.isEmpty())
      return status;
   if (Delete2FAMethod(name) != RCC_SUCCESS)
   {
      context->setErrorResponse("Database failure");
      return 500;
   }
   context->writeAuditLog(L"SYSCFG", true, 0, L"Two-factor authentication method \"%ls\" deleted", name.cstr());
   return 204;
}
