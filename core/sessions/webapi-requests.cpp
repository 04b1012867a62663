// One web API request from the HTTP library's callbacks to the route
// handler and back: routing, admission (standby role, media type, bearer
// token), body collection, the WebSocket upgrade and the response.
#include "webapi-requests.h"

#include "ovcore-kernel-configvars.h"
#include "ovcore-kernel-ha.h"
#include "ovcore-security-tokens.h"
#include "ovcore-security-users.h"
#include "ovcore-sessions-webapi.h"
#include "webapi-routes.h"

#include <ovbase64.h>
#include <ovlog.h>
#include <ovsocket.h>
#include <ovrcc.h>
#include <ovsrvflags.h>
#include <ovstring.h>
#include <ovunicode.h>

#include <jansson.h>
#include <openssl/sha.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

// Carries a web API request through the callbacks of libmicrohttpd, which calls
// AccessHandlerCallback several times for it. The first call routes and admits the request and
// keeps a Context in requestContext; later calls feed body data to it, and the last, without data,
// runs the handler or the WebSocket upgrade. A request refused in the first call is answered there
// and gets no Context. Responses point into memory of the Context, so it lives until
// RequestCompletedCallback. A body that proves too large is answered on the raw socket instead.
#define DEBUG_TAG L"restapi"

namespace
{
constexpr const char *DEFAULT_CONTENT_TYPE = "application/json; charset=utf-8";
constexpr uint32_t TOKEN_EXTENSION = 14400;
constexpr const char *WEBSOCKET_GUID = "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
constexpr uint32_t REFUSAL_SEND_TIMEOUT = 1000;
// Bounds what is still read of a body that was already refused; beyond it the connection is closed
// even if the client goes on sending.
constexpr size_t MAX_DISCARDED_BODY_SIZE = WEBAPI_MAX_BODY_SIZE;

// What admission found out about the request, passed on to the Context by RouteRequest. A route
// without authentication passes on the defaults.
struct Admission
{
   int status = MHD_HTTP_OK;
   uint32_t userId = 0xFFFFFFFF;
   uint64_t systemRights = 0;
   wchar_t loginName[64] = L"";
   UserAuthenticationToken token;
   // Seconds left to the token's final expiry, set when that is near. 0 means that no expiry
   // headers are sent.
   int64_t expiresIn = 0;
};

// The index of the name is cast to Method, so the names must stand in the order of the enum's
// values. A method outside the list, such as HEAD, gives false, which the caller turns into 405.
bool ParseMethod(const char *text, Method *method)
{
   static const char *const names[] = {"DELETE", "GET", "PATCH", "POST", "PUT"};
   for (int i = 0; i < ROUTE_METHOD_COUNT; i++)
   {
      if (!strcmp(text, names[i]))
      {
         *method = static_cast<Method>(i);
         return true;
      }
   }
   return false;
}

bool IsTypeOrParameterised(const char *type, const char *expected)
{
   size_t length = strlen(expected);
   // Looks at the character behind the match, so that "application/json; charset=utf-8" passes and
   // "application/jsonp" does not: index 16 holds ';' in the first and 'p' in the second. A
   // successful strncmp proves that type is long enough for this index to be read.
   return !strncmp(type, expected, length) && ((type[length] == 0) || (type[length] == ';'));
}

bool IsAcceptedMediaType(const RouteNode *route, const char *type)
{
   if (route->acceptJson && IsTypeOrParameterised(type, "application/json"))
      return true;
   if (route->acceptProtobuf && IsTypeOrParameterised(type, "application/x-protobuf"))
      return true;
   // Image types must match exactly; unlike the two above, they may not carry parameters.
   return route->acceptImages && (!strcmp(type, "image/svg+xml") || !strcmp(type, "image/png") || !strcmp(type, "image/jpeg"));
}

// Tells from the headers whether a body will follow, before any of it arrives. A transfer encoding
// other than identity, such as chunked, counts as a body, because it comes without a length;
// otherwise a Content-Length above 0 decides.
bool HasBody(MHD_Connection *connection)
{
   const char *transferEncoding = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_TRANSFER_ENCODING);
   if ((transferEncoding != nullptr) && strcasecmp(transferEncoding, "identity"))
      return true;
   const char *length = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_LENGTH);
   return (length != nullptr) && (strtoull(length, nullptr, 10) != 0);
}

// Tokens reach the log only masked.
const char *MaskToken(const char *text, char *buffer)
{
   // Four characters at either end stay visible: "abcdefghijkl" becomes "abcd****ijkl", 13 bytes
   // with the terminator, so the caller's buffer needs 16. A text of 8 or fewer would be shown
   // whole that way and is replaced by asterisks.
   size_t length = strlen(text);
   if (length > 8)
      snprintf(buffer, 16, "%.4s****%s", text, text + length - 4);
   else
      strcpy(buffer, "********");
   return buffer;
}

// A path segment in the form of a UUID is a WebSocket session's one-time
// token, which admits whoever holds it.
bool IsUuidSegment(const char *segment, size_t length)
{
   if (length != 36)
      return false;
   for (size_t i = 0; i < length; i++)
   {
      // The form is 8-4-4-4-12: dashes at indexes 8, 13, 18 and 23, hex digits in the other 32
      // places.
      bool dash = (i == 8) || (i == 13) || (i == 18) || (i == 23);
      if (dash ? (segment[i] != '-') : !isxdigit(static_cast<unsigned char>(segment[i])))
         return false;
   }
   return true;
}

// The path as log lines show it: session tokens masked.
std::string LoggedPath(const char *path)
{
   std::string logged;
   const char *segment = path;
   while (true)
   {
      // Cuts at each slash and puts the slash back after the segment, so a path without a session
      // token comes out unchanged. The empty segment before a leading slash and one after a
      // trailing slash are appended as nothing.
      const char *end = strchr(segment, '/');
      size_t length = (end != nullptr) ? static_cast<size_t>(end - segment) : strlen(segment);
      if (IsUuidSegment(segment, length))
      {
         char masked[16];
         logged.append(MaskToken(std::string(segment, length).c_str(), masked));
      }
      else
         logged.append(segment, length);
      if (end == nullptr)
         return logged;
      logged.push_back('/');
      segment = end + 1;
   }
}

// Called for one header after another. MHD_YES goes on to the next, MHD_NO stops at the first
// bearer token found. cls must point to a buffer of 64 bytes, and a longer token is cut to 63
// characters.
MHD_Result FindBearerToken(void *cls, MHD_ValueKind, const char *key, const char *value)
{
   if (strcasecmp(key, MHD_HTTP_HEADER_AUTHORIZATION) || (value == nullptr) || strncasecmp(value, "Bearer ", 7))
      return MHD_YES;
   snprintf(static_cast<char *>(cls), 64, "%s", value + 7);
   return MHD_NO;
}

// Goes from the header text to a user in steps: find the token, parse it, validate it, then look
// up its user. Trouble with the token gives 401, so that the client logs in anew; a good token
// whose user is not accepted gives 403.
int Authenticate(MHD_Connection *connection, Admission *admission)
{
   ovlog_debug_tag(DEBUG_TAG, 6, L"Selected route requires authentication");
   // Starts empty, because FindBearerToken leaves it alone when no header fits; the test below
   // relies on that.
   char text[64] = "";
   MHD_get_connection_values(connection, MHD_HEADER_KIND, FindBearerToken, text);
   if (text[0] == 0)
   {
      ovlog_debug_tag(DEBUG_TAG, 6, L"Authentication token not provided in request");
      return MHD_HTTP_UNAUTHORIZED;
   }

   char masked[16];
   admission->token = UserAuthenticationToken::parseA(text);
   static const uint8_t zero[AUTH_TOKEN_SIZE] = {};
   if ((admission->token.length == 0) || !memcmp(admission->token.value, zero, AUTH_TOKEN_SIZE))
   {
      ovlog_debug_tag(DEBUG_TAG, 6, L"Authentication token \"%hs\" provided in request has invalid format", MaskToken(text, masked));
      return MHD_HTTP_UNAUTHORIZED;
   }

   int64_t expirationTime, maxExpirationTime;
   // Passes TOKEN_EXTENSION along with the token, and gets the user and both expiry times back.
   if (!ValidateAuthenticationToken(admission->token, &admission->userId, TOKEN_EXTENSION, &expirationTime, &maxExpirationTime))
   {
      ovlog_debug_tag(DEBUG_TAG, 6, L"Authentication token \"%hs\" provided in request is invalid or expired", MaskToken(text, masked));
      return MHD_HTTP_UNAUTHORIZED;
   }

   uint32_t rcc;
   // A token can outlast the right of its user to log in, so the user is checked on each
   // authenticated request. The login name and rights for the Context come from this call, not
   // from the time of the login.
   if (!ValidateUserId(admission->userId, admission->loginName, &admission->systemRights, &rcc))
   {
      ovlog_debug_tag(DEBUG_TAG, 6, L"Authentication token \"%hs\" provided in request is valid but associated login is not (RCC=%u)",
                      MaskToken(text, masked), rcc);
      return MHD_HTTP_FORBIDDEN;
   }
   ovlog_debug_tag(DEBUG_TAG, 6, L"Authentication token provided in request successfully passed validation (userId=%u)", admission->userId);

   uint32_t threshold = ConfigReadULong(L"RestAPI.AuthTokenWarningThreshold", 3600);
   // A threshold of 0 switches the hint off, and a token without a positive final expiry gets
   // none. With the default of 3600, a token with 1800 seconds left sets expiresIn to 1800, and
   // one with 7200 left sets nothing.
   if ((maxExpirationTime > 0) && (threshold != 0))
   {
      int64_t remaining = maxExpirationTime - AuthTokensNow();
      if ((remaining > 0) && (remaining <= threshold))
      {
         ovlog_debug_tag(DEBUG_TAG, 6, L"Token approaching max expiration, %d seconds remaining", static_cast<int>(remaining));
         admission->expiresIn = remaining;
      }
   }
   return MHD_HTTP_OK;
}

// Steps of admission in their order: the first that fails decides the status.
int Admit(MHD_Connection *connection, const RouteNode *route, Method method, Admission *admission)
{
   // Routes marked standby are served regardless. The others get 503 while the server is in
   // cluster mode and not yet initialised; this comes first, so no token is looked at on a standby
   // server.
   if (!route->standby && HAIsClusterMode() && !IsServerFlagSet(AF_SERVER_INITIALIZED))
   {
      ovlog_debug_tag(DEBUG_TAG, 6, L"Request rejected: server is in standby role");
      return MHD_HTTP_SERVICE_UNAVAILABLE;
   }
   if ((method == Method::Post) || (method == Method::Put) || (method == Method::Patch))
   {
      const char *type = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_TYPE);
      // A type that is given must suit the route even if no body follows. A missing type is
      // accepted just without a body: a POST with Content-Length 0 passes, one with Content-Length
      // 5 gets 415.
      if ((type != nullptr) ? !IsAcceptedMediaType(route, type) : HasBody(connection))
      {
         ovlog_debug_tag(DEBUG_TAG, 6, L"Unsupported media type \"%hs\"", (type != nullptr) ? type : "(null)");
         return MHD_HTTP_UNSUPPORTED_MEDIA_TYPE;
      }
   }
   // Without authentication the token stays the all-zero one of length 20.
   return route->auth ? Authenticate(connection, admission) : MHD_HTTP_OK;
}

// A new context, or null with the status that refuses the request.
Context *RouteRequest(MHD_Connection *connection, const char *url, const char *methodName, int *status)
{
   StringMap *placeholders = new StringMap();
   // Looked up before the method, so that an unknown path gives 404 and a known path without a
   // handler for the method gives 405. The placeholders map is passed in for the lookup to fill.
   const RouteNode *route = FindRoute(url, placeholders);
   Method method;
   Admission admission;
   if (route == nullptr)
      *status = MHD_HTTP_NOT_FOUND;
   else if (!ParseMethod(methodName, &method) || (route->handlers[static_cast<int>(method)] == nullptr))
      *status = MHD_HTTP_METHOD_NOT_ALLOWED;
   else
      *status = Admit(connection, route, method, &admission);
   // No Context exists on this path to take the placeholders, so they are freed here. Past this
   // point route and method are both set, which the constructor call below depends on.
   if (*status != MHD_HTTP_OK)
   {
      delete placeholders;
      return nullptr;
   }

   Context *context = new Context(connection, url, method, route->handlers[static_cast<int>(method)], admission.token, admission.userId,
                                  admission.loginName, admission.systemRights, placeholders, route->webSocketHandler, route->maxBodySize);
   // Set before the handler runs, and kept in the context so that they go out with whatever
   // response it produces.
   if (admission.expiresIn > 0)
   {
      wchar_t seconds[32];
      swprintf(seconds, 32, L"%lld", static_cast<long long>(admission.expiresIn));
      context->setResponseHeader(L"X-Token-Expires-In", seconds);
      context->setResponseHeader(L"X-Token-Refresh-Recommended", L"true");
   }
   return context;
}

void AddHeader(MHD_Response *response, const wchar_t *name, const wchar_t *value)
{
   char utf8Name[128], utf8Value[1024];
   wchar_to_utf8(name, -1, utf8Name, sizeof(utf8Name));
   wchar_to_utf8((value != nullptr) ? value : L"", -1, utf8Value, sizeof(utf8Value));
   MHD_add_response_header(response, utf8Name, utf8Value);
}

void AddFixedHeaders(MHD_Response *response, const char *contentType)
{
   MHD_add_response_header(response, "X-Content-Type-Options", "nosniff");
   MHD_add_response_header(response, "X-Frame-Options", "DENY");
   MHD_add_response_header(response, "Cache-Control", "no-store");
   // A null or empty type falls back to JSON, which is what SendRefusal relies on when it passes
   // none.
   MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, ((contentType != nullptr) && (*contentType != 0)) ? contentType : DEFAULT_CONTENT_TYPE);
}

// Takes the response over.
MHD_Result QueueResponse(MHD_Connection *connection, MHD_Response *response, int status, const char *contentType, const StringMap *headers)
{
   ovlog_debug_tag(DEBUG_TAG, 6, L"Response code %d to web API call", status);
   AddFixedHeaders(response, contentType);
   if (headers != nullptr)
   {
      for (const KeyValuePair<const wchar_t> &header : *headers)
         AddHeader(response, header.key, header.value);
   }
   // The queued response holds a reference of its own, so the one from its creation can be dropped
   // right after, also when queueing failed.
   MHD_Result result = MHD_queue_response(connection, status, response);
   MHD_destroy_response(response);
   return result;
}

// The data is not copied: it must live until the request completes.
MHD_Result SendResponse(MHD_Connection *connection, int status, const char *contentType, const StringMap *headers, const void *data,
                        size_t size)
{
   // MHD_RESPMEM_PERSISTENT makes the library read from this very buffer while it sends. Callers
   // therefore pass a string literal or memory of the Context, never a local buffer.
   MHD_Response *response = MHD_create_response_from_buffer(size, const_cast<void *>(data), MHD_RESPMEM_PERSISTENT);
   return QueueResponse(connection, response, status, contentType, headers);
}

MHD_Result SendContextResponse(Context *context, int status)
{
   uint64_t fileSize;
   // takeResponseFile gives up the descriptor, so this function must see that it is closed. -1
   // means that there is no file; fileSize is then not read and the answer comes from memory.
   int fd = context->takeResponseFile(&fileSize);
   if (fd == -1)
      return SendResponse(context->getConnection(), status, context->getResponseContentType(), context->getResponseHeaders(),
                          context->getResponseData(), context->getResponseDataSize());
   // The response closes the descriptor when it is destroyed.
   MHD_Response *response = MHD_create_response_from_fd64(fileSize, fd);
   // Without a response nothing else would close the descriptor. MHD_NO then makes the library
   // drop the connection.
   if (response == nullptr)
   {
      close(fd);
      return MHD_NO;
   }
   return QueueResponse(context->getConnection(), response, status, context->getResponseContentType(), context->getResponseHeaders());
}

bool IsUpgradeRequest(MHD_Connection *connection)
{
   const char *connectionHeader = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONNECTION);
   const char *upgrade = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_UPGRADE);
   // Connection may hold a list such as "keep-alive, Upgrade", so it is searched for the word,
   // while Upgrade itself must be exactly "websocket" in any letter case.
   return (connectionHeader != nullptr) && (strcasestr(connectionHeader, "Upgrade") != nullptr) && (upgrade != nullptr) &&
          !strcasecmp(upgrade, "websocket");
}

// The library passes back the pointer given when the response was made. UpgradeToWebSocket has
// checked by then that the handler is not null, so it is called here without a test.
void UpgradeHandlerTrampoline(void *cls, MHD_Connection *connection, void *requestContext, const char *extraIn, size_t extraInSize,
                              MHD_socket socket, MHD_UpgradeResponseHandle *upgradeHandle)
{
   Context *context = static_cast<Context *>(cls);
   context->getWebSocketHandler()(context, connection, requestContext, extraIn, extraInSize, socket, upgradeHandle);
}

MHD_Result UpgradeToWebSocket(Context *context)
{
   if (context->getWebSocketHandler() == nullptr)
   {
      ovlog_debug_tag(DEBUG_TAG, 5, L"Upgrade to websocket is not allowed for endpoint %hs", LoggedPath(context->getPath()).c_str());
      context->setErrorResponse("Upgrade to websocket is not allowed for this endpoint");
      return SendContextResponse(context, MHD_HTTP_BAD_REQUEST);
   }
   const char *key = context->getRequestHeader("Sec-WebSocket-Key");
   // The key is 16 bytes in base64, which makes 24 characters. The length is all that is tested,
   // and the buffer below counts on it.
   if ((key == nullptr) || (strlen(key) != 24))
   {
      ovlog_debug_tag(DEBUG_TAG, 5, L"Upgrade to websocket failed for endpoint %hs (invalid websocket key format)",
                      LoggedPath(context->getPath()).c_str());
      context->setErrorResponse("Invalid websocket key format");
      return SendContextResponse(context, MHD_HTTP_BAD_REQUEST);
   }

   // 24 characters of key and 36 of GUID make 60, or 61 with the terminator, so nothing is cut
   // off. A cut here would change the digest, and the client would reject the handshake.
   char keyAndGuid[64];
   snprintf(keyAndGuid, sizeof(keyAndGuid), "%s%s", key, WEBSOCKET_GUID);
   uint8_t digest[SHA_DIGEST_LENGTH];
   SHA1(reinterpret_cast<const unsigned char *>(keyAndGuid), strlen(keyAndGuid), digest);
   char *accept = Base64Encode(digest, sizeof(digest));

   MHD_Response *response = MHD_create_response_for_upgrade(UpgradeHandlerTrampoline, context);
   MHD_add_response_header(response, "Sec-WebSocket-Accept", accept);
   // The library copied the header value when it was added, so the encoded text can be freed
   // before the response is queued.
   MemFree(accept);
   ovlog_debug_tag(DEBUG_TAG, 5, L"Upgrade to websocket for endpoint %hs approved", LoggedPath(context->getPath()).c_str());
   MHD_add_response_header(response, MHD_HTTP_HEADER_UPGRADE, "websocket");
   MHD_Result result = MHD_queue_response(context->getConnection(), MHD_HTTP_SWITCHING_PROTOCOLS, response);
   MHD_destroy_response(response);
   return result;
}

// Refused before the first byte of the body is read.
bool DeclaresBodyOver(MHD_Connection *connection, size_t limit)
{
   const char *length = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_LENGTH);
   // A chunked body declares no length. It is let through here and measured as its pieces arrive.
   if (length == nullptr)
      return false;
   // strtoull does not reset errno on success, so an old ERANGE would make a small length look too
   // large. A length equal to the limit is still accepted; a number too big for the type is not.
   errno = 0;
   unsigned long long declared = strtoull(length, nullptr, 10);
   if ((errno != ERANGE) && (declared <= limit))
      return false;
   ovlog_debug_tag(DEBUG_TAG, 4, L"Declared request body length %hs exceeds maximum size limit (%u bytes)", length,
                   static_cast<unsigned>(limit));
   return true;
}

// The library takes no answer while it hands over body data, so a body
// refused as it arrives is answered on the socket itself. The rest of the
// body is then read and dropped: closing with unread data would reset the
// connection, and with it the answer the client has not read yet.
void WriteRefusal(MHD_Connection *connection)
{
   static const char answer[] = "HTTP/1.1 413 Content Too Large\r\nConnection: close\r\nContent-Length: 0\r\n"
                                "X-Content-Type-Options: nosniff\r\nX-Frame-Options: DENY\r\nCache-Control: no-store\r\n"
                                "Content-Type: application/json; charset=utf-8\r\n\r\n";
   const MHD_ConnectionInfo *info = MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CONNECTION_FD);
   if (info != nullptr)
      SendEx(info->connect_fd, answer, sizeof(answer) - 1, MSG_NOSIGNAL, nullptr, REFUSAL_SEND_TIMEOUT);
   ovlog_debug_tag(DEBUG_TAG, 6, L"Response code 413 to web API call, rest of the body dropped");
}

// A client that waits for "100 Continue" sends no body, so the library's
// own early answer closes the connection cleanly.
bool ExpectsContinue(MHD_Connection *connection)
{
   const char *expect = MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_EXPECT);
   return (expect != nullptr) && !strcasecmp(expect, "100-continue");
}

// Called in the first callback, where the library still accepts a response. A client that waits
// for permission to send gets an ordinary 413; for one that is already sending, the 413 is written
// to the socket and its body is read to be dropped.
MHD_Result RefuseDeclaredBody(MHD_Connection *connection, Context *context)
{
   if (ExpectsContinue(connection))
      return SendResponse(connection, MHD_HTTP_CONTENT_TOO_LARGE, nullptr, nullptr, "", 0);
   // Marks the context before the answer is written, so that later callbacks find the body refused
   // and neither answer again nor run the handler.
   context->refuseBody();
   WriteRefusal(connection);
   return MHD_YES;
}

// A bearer token or a cookie stands in for a login, so the header dump
// shows only the scheme of a credential, never the credential itself.
bool IsCredentialHeader(const char *key)
{
   return !strcasecmp(key, MHD_HTTP_HEADER_AUTHORIZATION) || !strcasecmp(key, MHD_HTTP_HEADER_PROXY_AUTHORIZATION) ||
          !strcasecmp(key, MHD_HTTP_HEADER_COOKIE);
}

// MHD_YES asks for the next header, so that the whole set is listed.
MHD_Result LogRequestHeader(void *, MHD_ValueKind, const char *key, const char *value)
{
   const char *text = (value != nullptr) ? value : "";
   if (!IsCredentialHeader(key))
   {
      ovlog_debug_tag(DEBUG_TAG, 7, L"   %hs: %hs", key, text);
      return MHD_YES;
   }
   const char *blank = strchr(text, ' ');
   std::string shown = (blank != nullptr) ? std::string(text, blank - text + 1) + "****" : std::string("****");
   ovlog_debug_tag(DEBUG_TAG, 7, L"   %hs: %hs", key, shown.c_str());
   return MHD_YES;
}

// A refusal that no handler saw still tells a person why; the texts are
// static, as the response keeps a pointer to them.
const char *RefusalBody(int status)
{
   switch (status)
   {
   case MHD_HTTP_BAD_REQUEST:
      return "{\"reason\": \"Request body cannot be decoded\"}";
   case MHD_HTTP_UNAUTHORIZED:
      return "{\"reason\": \"Authentication token missing, invalid or expired\"}";
   case MHD_HTTP_FORBIDDEN:
      return "{\"reason\": \"The user of this token cannot log in\"}";
   case MHD_HTTP_NOT_FOUND:
      return "{\"reason\": \"No such path\"}";
   case MHD_HTTP_METHOD_NOT_ALLOWED:
      return "{\"reason\": \"Method not allowed on this path\"}";
   case MHD_HTTP_UNSUPPORTED_MEDIA_TYPE:
      return "{\"reason\": \"Unsupported content type\"}";
   case MHD_HTTP_SERVICE_UNAVAILABLE:
      return "{\"reason\": \"Request rejected: server is in standby role\"}";
   // Other statuses get an empty text, which is static too, so SendRefusal can take its length
   // without a test.
   default:
      return "";
   }
}

MHD_Result SendRefusal(MHD_Connection *connection, int status)
{
   const char *body = RefusalBody(status);
   return SendResponse(connection, status, nullptr, nullptr, body, strlen(body));
}

// A handler answers a body that is not JSON as it answers an empty one, 400
// without a body; a person then sees where the text stopped being JSON.
void ExplainUnparsableBody(Context *context, int status)
{
   const char *type = MHD_lookup_connection_value(context->getConnection(), MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_TYPE);
   // Steps in just for a 400 without a response, on a request whose body is declared as JSON. A
   // handler that gave its own reason keeps it.
   if ((status != MHD_HTTP_BAD_REQUEST) || (context->getResponseDataSize() != 0) || (context->getRequestDataSize() == 0) ||
       (type == nullptr) || !IsTypeOrParameterised(type, "application/json"))
      return;
   json_error_t error;
   // Parsed again merely to learn the position of the error. If the text parses, the handler had
   // another reason for its 400, and the answer stays empty.
   json_t *document = json_loadb(reinterpret_cast<const char *>(context->getRequestData()), context->getRequestDataSize(), 0, &error);
   if (document != nullptr)
   {
      json_decref(document);
      return;
   }
   char reason[64];
   // The fixed text takes 30 characters and two ints at most 11 each, so 64 bytes hold any
   // position.
   snprintf(reason, sizeof(reason), "Invalid JSON at line %d, column %d", error.line, error.column);
   context->setErrorResponse(reason);
}

int RunHandler(Context *context)
{
   // Must come first: the explanation depends on the status and on whether the handler left a
   // response.
   int status = context->getHandler()(context);
   ExplainUnparsableBody(context, status);
   return status;
}

MHD_Result StartRequest(MHD_Connection *connection, const char *url, const char *method, void **requestContext)
{
   ovlog_debug_tag(DEBUG_TAG, 6, L"Web API request: %hs %hs", method, LoggedPath(url).c_str());
   // Going through the headers is skipped unless level 7 is on, the level at which
   // LogRequestHeader writes.
   if (ovlog_get_debug_level_tag(DEBUG_TAG) > 6)
      MHD_get_connection_values(connection, MHD_HEADER_KIND, LogRequestHeader, nullptr);

   int status;
   Context *context = RouteRequest(connection, url, method, &status);
   // requestContext stays null here, which tells the callback that the refusal in the returned
   // result is final.
   if (context == nullptr)
   {
      ovlog_debug_tag(DEBUG_TAG, 6, L"Cannot route request for %hs \"%hs\" (response code %d)", method, LoggedPath(url).c_str(), status);
      return SendRefusal(connection, status);
   }
   *requestContext = context;
   return MHD_YES;
}
} // namespace

// Told apart by state: a null requestContext marks the first call, a data size above 0 a piece of
// the body, and a size of 0 after that the end of the request.
MHD_Result AccessHandlerCallback(void *, MHD_Connection *connection, const char *url, const char *method, const char *,
                                 const char *uploadData, size_t *uploadDataSize, void **requestContext)
{
   if (*requestContext == nullptr)
   {
      MHD_Result result = StartRequest(connection, url, method, requestContext);
      // StartRequest stored the context or left the pointer null. With null, result is already
      // that of queueing the refusal.
      Context *context = static_cast<Context *>(*requestContext);
      if (context == nullptr)
         return result;
      // Requests with a body come back with its pieces.
      if ((context->getMethod() == Method::Post) || (context->getMethod() == Method::Put) || (context->getMethod() == Method::Patch))
         return DeclaresBodyOver(connection, context->getMaxBodySize()) ? RefuseDeclaredBody(connection, context) : result;
      // Every request is answered once its end was read: the library
      // closes a connection whose answer came before.
      return result;
   }

   Context *context = static_cast<Context *>(*requestContext);
   ovlog_debug_tag(DEBUG_TAG, 7, L"Request data size: %d", static_cast<int>(*uploadDataSize));
   // The size is set to 0 below to tell the library that the whole piece was used; otherwise it
   // would offer the rest again. No handler runs in this branch, whatever the size of the body.
   if (*uploadDataSize != 0)
   {
      // Has to be read before onUploadData, which may be the call that refuses the body. The
      // difference shows whether this very piece went over the limit.
      bool refusedBefore = context->isBodyTooLarge();
      bool taken = context->onUploadData(uploadData, *uploadDataSize);
      *uploadDataSize = 0;
      if (taken)
         return MHD_YES;
      // Writes the 413 once, at the piece that broke the limit. Later pieces, and those of a body
      // refused by its declared length, are dropped without another answer.
      if (!refusedBefore)
         WriteRefusal(connection);
      // A body without end is not read for ever.
      return (context->getDiscardedSize() <= MAX_DISCARDED_BODY_SIZE) ? MHD_YES : MHD_NO;
   }

   // The refusal is answered already: the connection only closes.
   if (context->isBodyTooLarge())
      return MHD_NO;
   // Finishes the body before anything reads it. A body that turns out not to be decodable gets
   // 400 here, and no handler sees it.
   context->onUploadComplete();
   if (context->isInvalidBody())
      return SendRefusal(connection, MHD_HTTP_BAD_REQUEST);
   // Tested after routing and admission, so that an upgrade needs the same token as a plain
   // request on its route.
   if (IsUpgradeRequest(connection))
      return UpgradeToWebSocket(context);
   // The handler runs to its end before the response is built, as its status is an argument of
   // this call; the response is then read from what it left in the context.
   return SendContextResponse(context, RunHandler(context));
}

// Called when the library is finished with the request, whether it was answered or broken off.
void RequestCompletedCallback(void *, MHD_Connection *, void **requestContext, MHD_RequestTerminationCode code)
{
   ovlog_debug_tag(DEBUG_TAG, 6, L"Web API request completed (completion code %d)", static_cast<int>(code));
   // Frees the memory that a persistent response pointed to, which is why this may not happen any
   // earlier. For a request refused in its first call the pointer is null, and delete does
   // nothing.
   delete static_cast<Context *>(*requestContext);
   *requestContext = nullptr;
}
