// A server module for the web API tests, never installed: WEBTEST registers
// its routes from its initialisation hook through RouteBuilder::build, as
// the server modules do. Each handler answers with what it saw.
#include <ovcore-kernel-module-descriptor.h>
#include <ovcore-kernel-module-metadata.h>
#include <ovcore-sessions-webapi.h>

#include <jansson.h>
#include <microhttpd.h>

#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <thread>
#include <vector>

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

// A file of "size" bytes (i % 251), already unlinked, as the body; with
// "replace" an error set afterwards takes its place.
int GetFile(Context *context)
{
   FILE *file = tmpfile();
   if (file == nullptr)
      return 500;
   uint32_t size = context->getQueryParameterAsUInt32("size", 0);
   for (uint32_t i = 0; i < size; i++)
      fputc(static_cast<int>(i % 251), file);
   fflush(file);
   int fd = dup(fileno(file));
   fclose(file);
   context->setResponseFile(fd, size, "application/octet-stream");
   if (!context->getQueryParameterAsBoolean("replace", false))
      return 200;
   context->setErrorResponse("replaced");
   return 500;
}

int PostOnly(Context *context)
{
   context->setErrorResponse("teapot");
   return 418;
}

// The strict echo's wait and message limit, small enough for a test to
// meet both.
constexpr uint32_t STRICT_READ_TIMEOUT = 1500;
constexpr size_t STRICT_MESSAGE_SIZE = 65536;

// Echoes text and binary messages until the client closes (the reader
// answers the close). A text message "sndbuf:<size>" is answered by a
// binary frame of that many bytes sent through a tiny socket buffer.
void RunEchoSession(SOCKET socket, MHD_UpgradeResponseHandle *handle, uint32_t timeoutMs, size_t maxMessageSize)
{
   while (true)
   {
      ByteStream payload;
      uint8_t frameType;
      if (!ReadWebsocketFrame(socket, &payload, &frameType, timeoutMs, maxMessageSize))
         break;
      const char *text = reinterpret_cast<const char *>(payload.buffer());
      if (frameType == 8)
         break;
      if ((frameType == 1) && (payload.size() > 7) && !strncmp(text, "sndbuf:", 7))
      {
         int bufferSize = 1024;
         setsockopt(socket, SOL_SOCKET, SO_SNDBUF, &bufferSize, sizeof(bufferSize));
         std::vector<uint8_t> data(strtoul(std::string(text + 7, payload.size() - 7).c_str(), nullptr, 10));
         for (size_t i = 0; i < data.size(); i++)
            data[i] = static_cast<uint8_t>(i % 251);
         SendWebsocketBinaryFrame(socket, data.data(), data.size());
      }
      else if (frameType == 1)
         SendWebsocketFrame(socket, payload.buffer(), payload.size());
      else if (frameType == 2)
         SendWebsocketBinaryFrame(socket, payload.buffer(), payload.size());
   }
   MHD_upgrade_action(handle, MHD_UPGRADE_ACTION_CLOSE);
}

// A session lasts as long as the client likes, so it leaves the library's
// worker thread at once.
void EchoWebSocket(void *, MHD_Connection *, void *, const char *, size_t, int socket, MHD_UpgradeResponseHandle *handle)
{
   std::thread(RunEchoSession, socket, handle, WEBSOCKET_READ_TIMEOUT, WEBSOCKET_MAX_MESSAGE_SIZE).detach();
}

void StrictEchoWebSocket(void *, MHD_Connection *, void *, const char *, size_t, int socket, MHD_UpgradeResponseHandle *handle)
{
   std::thread(RunEchoSession, socket, handle, STRICT_READ_TIMEOUT, STRICT_MESSAGE_SIZE).detach();
}

void RejectWebSocket(void *, MHD_Connection *, void *, const char *, size_t, int socket, MHD_UpgradeResponseHandle *handle)
{
   RejectWebsocketConnection(socket, handle, 1008);
}

bool Initialize(Config *)
{
   RouteBuilder("").GET(GetRoot).auth(false).standby(true).build();
   RouteBuilder("v1/alarms/:alarm-id").GET(GetAlarm).auth(false).scope("alarms").build();
   RouteBuilder("v1/objects/:object-id/x").GET(GetObjectX).auth(false).build();
   RouteBuilder("v1/objects/query").GET(GetQuery).auth(false).build();
   RouteBuilder("v1/echo").POST(PostEcho).auth(false).build();
   RouteBuilder("v1/secret").GET(GetSecret).build();
   RouteBuilder("v1/file").GET(GetFile).auth(false).build();
   RouteBuilder("v1/ws/echo").GET(GetRoot).webSocket(EchoWebSocket).auth(false).build();
   RouteBuilder("v1/ws/strict-echo").GET(GetRoot).webSocket(StrictEchoWebSocket).auth(false).build();
   RouteBuilder("v1/ws/reject").GET(GetRoot).webSocket(RejectWebSocket).auth(false).build();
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
