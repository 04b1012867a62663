// A server module for the web API tests, never installed: WEBTEST registers
// its routes from its initialisation hook through RouteBuilder::build, as
// the server modules do. Each handler answers with what it saw.
#include <ovcore-kernel-module-descriptor.h>
#include <ovcore-kernel-module-metadata.h>
#include <ovcore-sessions-webapi.h>

#include <jansson.h>

#include <cwchar>

#define TEST_EXPORT extern "C" __attribute__((visibility("default")))

DEFINE_MODULE_METADATA("WEBTEST", "Orvane Test Vendor")

namespace
{
json_t *WideText(const wchar_t *text)
{
   char buffer[256];
   snprintf(buffer, sizeof(buffer), "%ls", (text != nullptr) ? text : L"(none)");
   return json_string(buffer);
}

// {"route": name, "user": id, "login": name, "workstation": address}.
int Describe(Context *context, const char *route)
{
   json_t *body = json_object();
   json_object_set_new(body, "route", json_string(route));
   json_object_set_new(body, "user", json_integer(context->getUserId()));
   json_object_set_new(body, "login", WideText(context->getLoginName()));
   json_object_set_new(body, "workstation", WideText(context->getWorkstation()));
   context->setJsonResponse(body);
   json_decref(body);
   return 200;
}

int GetAlarm(Context *context)
{
   json_t *body = json_object();
   json_object_set_new(body, "alarmId", WideText(context->getPlaceholderValue(L"alarm-id")));
   json_object_set_new(body, "asNumber", json_integer(context->getPlaceholderValueAsUInt32(L"alarm-id", 999)));
   json_object_set_new(body, "limit", json_integer(context->getQueryParameterAsInt32("limit", -1)));
   context->setJsonResponse(body);
   json_decref(body);
   return 200;
}

int GetObjectX(Context *context)
{
   return Describe(context, "object-x");
}

int GetQuery(Context *context)
{
   return Describe(context, "query");
}

int GetRoot(Context *context)
{
   return Describe(context, "root");
}

int GetSecret(Context *context)
{
   return Describe(context, "secret");
}

// Echoes the decoded body's size and the parsed document.
int PostEcho(Context *context)
{
   json_t *body = json_object();
   json_object_set_new(body, "size", json_integer(static_cast<json_int_t>(context->getRequestDataSize())));
   json_t *document = context->getRequestDocument();
   json_object_set(body, "document", (document != nullptr) ? document : json_null());
   context->setJsonResponse(body);
   json_decref(body);
   return 200;
}

int PostOnly(Context *context)
{
   context->setErrorResponse("teapot");
   return 418;
}

bool Initialize(Config *)
{
   RouteBuilder("").GET(GetRoot).auth(false).standby(true).build();
   RouteBuilder("v1/alarms/:alarm-id").GET(GetAlarm).auth(false).scope("alarms").build();
   RouteBuilder("v1/objects/:object-id/x").GET(GetObjectX).auth(false).build();
   RouteBuilder("v1/objects/query").GET(GetQuery).auth(false).build();
   RouteBuilder("v1/echo").POST(PostEcho).auth(false).build();
   RouteBuilder("v1/secret").GET(GetSecret).build();
   // Registered twice: the second registration replaces the first in full.
   RouteBuilder("v1/replaced").GET(GetRoot).auth(false).build();
   RouteBuilder("v1/replaced").POST(PostOnly).auth(false).build();
   return true;
}
} // namespace

TEST_EXPORT bool OVM_Register(OVMODULE *module)
{
   module->size = sizeof(OVMODULE);
   wcsncpy(module->name, L"WEBTEST", MAX_MODULE_NAME - 1);
   module->pfInitialize = Initialize;
   return true;
}
