// The web API framework that the core and the server modules build their
// HTTP endpoints on: a route is registered by filling a RouteBuilder and
// calling build(); its handlers get the request's Context, write the answer
// into it and return the HTTP status. Error bodies are {"reason": text}.
//
// Thread-safety: routes are registered during start-up, before the server
// runs, and never concurrently; a Context belongs to one request and is used
// by one thread at a time.
#pragma once

#include "ovcore-security-tokens.h"
#include "ovcore-kernel-generic-client-session.h"

#include <ovbytestream.h>
#include <ovsocket.h>
#include <ovstrmap.h>

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <mutex>

struct MHD_Connection;
struct MHD_UpgradeResponseHandle;

class Context;

// The numbering of the request method, which is also the order of the
// route's handler slots.
enum class Method : int32_t
{
   Delete = 0,
   Get = 1,
   Patch = 2,
   Post = 3,
   Put = 4
};
constexpr int ROUTE_METHOD_COUNT = 5;

// The HTTP status to send; the body is what the handler left in the context.
typedef int (*RouteHandler)(Context *context);
// Called after a WebSocket upgrade with the library's upgrade arguments; the
// handler owns the socket and ends the connection through the upgrade handle.
typedef void (*WebSocketHandler)(void *context, MHD_Connection *connection, void *requestContext, const char *extraIn,
                                 size_t extraInSize, int socket, MHD_UpgradeResponseHandle *upgradeHandle);

constexpr size_t ROUTE_SCOPE_SIZE = 32;

// The largest request body, as received and after decompression.
constexpr size_t WEBAPI_MAX_BODY_SIZE = 10485760;
// The login route takes a body from anyone, so it takes only what a login
// needs.
constexpr size_t WEBAPI_MAX_LOGIN_BODY_SIZE = 8192;

class RouteBuilder
{
 public:
   const char *m_path;
   bool m_auth = true;
   bool m_standby = false;
   bool m_acceptJson = true;
   bool m_acceptProtobuf = false;
   bool m_acceptImages = false;
   size_t m_maxBodySize = WEBAPI_MAX_BODY_SIZE;
   char m_scope[ROUTE_SCOPE_SIZE] = {};
   RouteHandler m_handlers[ROUTE_METHOD_COUNT] = {};
   WebSocketHandler m_webSocketHandler = nullptr;

   // The path has no leading "/"; a segment ":name" is a placeholder.
   explicit RouteBuilder(const char *path) : m_path(path) {}

   RouteBuilder &DELETE(RouteHandler h) { return handler(Method::Delete, h); }
   RouteBuilder &GET(RouteHandler h) { return handler(Method::Get, h); }
   RouteBuilder &PATCH(RouteHandler h) { return handler(Method::Patch, h); }
   RouteBuilder &POST(RouteHandler h) { return handler(Method::Post, h); }
   RouteBuilder &PUT(RouteHandler h) { return handler(Method::Put, h); }
   RouteBuilder &handler(Method method, RouteHandler h)
   {
      m_handlers[static_cast<int>(method)] = h;
      return *this;
   }
   RouteBuilder &webSocket(WebSocketHandler h)
   {
      m_webSocketHandler = h;
      return *this;
   }
   RouteBuilder &auth(bool required)
   {
      m_auth = required;
      return *this;
   }
   RouteBuilder &standby(bool served)
   {
      m_standby = served;
      return *this;
   }
   RouteBuilder &acceptJson(bool accepted)
   {
      m_acceptJson = accepted;
      return *this;
   }
   RouteBuilder &acceptProtobuf(bool accepted)
   {
      m_acceptProtobuf = accepted;
      return *this;
   }
   RouteBuilder &acceptImages(bool accepted)
   {
      m_acceptImages = accepted;
      return *this;
   }
   // A body above it, as received or after decompression, is refused.
   RouteBuilder &maxBodySize(size_t bytes)
   {
      m_maxBodySize = bytes;
      return *this;
   }
   // Cut to 31 characters.
   RouteBuilder &scope(const char *name);

   // Registering a path again replaces its handlers and flags in full.
   void build();
};
static_assert(sizeof(RouteBuilder::m_scope) == 32);

class Context : public GenericClientSession
{
 private:
   MHD_Connection *m_connection;
   Method m_method;
   char *m_path;
   RouteHandler m_handler;
   ByteStream m_requestData;
   ByteStream m_responseData;
   char m_responseContentType[64] = {};
   json_t *m_requestDocument = nullptr;
   UserAuthenticationToken m_token;
   StringMap *m_placeholders;
   StringMap *m_responseHeaders = nullptr;
   WebSocketHandler m_webSocketHandler;
   int m_responseFile = -1;
   uint64_t m_responseFileSize = 0;
   bool m_invalidBody = false;
   bool m_bodyTooLarge = false;
   size_t m_discardedSize = 0;
   size_t m_maxBodySize;
   uint32_t m_userId;
   uint64_t m_systemRights;
   wchar_t m_loginName[64];
   wchar_t m_workstation[64];

   bool decompressBody(const char *encoding);
   void dropResponseFile();

 public:
   // Takes over the placeholder map.
   Context(MHD_Connection *connection, const char *path, Method method, RouteHandler handler, const UserAuthenticationToken &token,
           uint32_t userId, const wchar_t *loginName, uint64_t systemRights, StringMap *placeholders, WebSocketHandler webSocketHandler,
           size_t maxBodySize);
   Context(const Context &) = delete;
   Context &operator=(const Context &) = delete;
   ~Context() override;

   uint32_t getUserId() const override { return m_userId; }
   const wchar_t *getLoginName() const override { return m_loginName; }
   uint64_t getSystemAccessRights() const override { return m_systemRights; }
   const wchar_t *getWorkstation() const override { return m_workstation; }
   // A mask of several bits names alternatives: holding any one of them
   // passes. The built-in system account (user 0) holds every right.
   bool checkSystemAccessRights(uint64_t rights) const { return (m_userId == 0) || ((m_systemRights & rights) != 0); }

   MHD_Connection *getConnection() const { return m_connection; }
   Method getMethod() const { return m_method; }
   const char *getPath() const { return m_path; }
   RouteHandler getHandler() const { return m_handler; }
   WebSocketHandler getWebSocketHandler() const { return m_webSocketHandler; }
   const UserAuthenticationToken &getAuthenticationToken() const { return m_token; }
   bool isInvalidBody() const { return m_invalidBody; }
   bool isBodyTooLarge() const { return m_bodyTooLarge; }
   // Bytes of the body that arrived after it was refused, and dropped.
   size_t getDiscardedSize() const { return m_discardedSize; }
   // The route's limit of the body, as received and after decompression.
   size_t getMaxBodySize() const { return m_maxBodySize; }

   // Once complete the body is followed by a zero byte that its size leaves out.
   const uint8_t *getRequestData() const { return m_requestData.buffer(); }
   size_t getRequestDataSize() const { return (m_requestData.size() > 0) ? m_requestData.size() - 1 : 0; }
   // The parsed body, owned by the context; null for an empty body or one
   // that is not JSON (a later call parses again).
   json_t *getRequestDocument();

   const wchar_t *getPlaceholderValue(const wchar_t *name) const { return m_placeholders->get(name); }
   // Hexadecimal after "0x", else decimal; the default when absent or
   // followed by other characters.
   uint32_t getPlaceholderValueAsUInt32(const wchar_t *name, uint32_t defaultValue) const;
   const char *getQueryParameter(const char *name) const;
   int32_t getQueryParameterAsInt32(const char *name, int32_t defaultValue) const;
   uint32_t getQueryParameterAsUInt32(const char *name, uint32_t defaultValue) const;
   // "true", "yes" (any case) or a non-zero number; false for any other
   // value given, the default only when the parameter is absent.
   bool getQueryParameterAsBoolean(const char *name, bool defaultValue) const;
   // Seconds since 1970, as ParseTimestamp reads the text.
   int64_t getQueryParameterAsTime(const char *name, int64_t defaultValue) const;
   const char *getRequestHeader(const char *name) const;

   const uint8_t *getResponseData() const { return m_responseData.buffer(); }
   size_t getResponseDataSize() const { return m_responseData.size(); }
   // Empty means "application/json; charset=utf-8".
   const char *getResponseContentType() const { return m_responseContentType; }
   const StringMap *getResponseHeaders() const { return m_responseHeaders; }

   // Compact JSON as the body, typed "application/json"; the value stays the caller's.
   void setJsonResponse(json_t *value);
   void setResponseData(json_t *value) { setJsonResponse(value); }
   // Replaces any body set before, a file too.
   void setResponseData(const void *data, size_t size, const char *contentType);
   // The body {"reason": reason}.
   void setErrorResponse(const char *reason);
   // {"reason": "Agent error", "agentErrorCode": code, "agentErrorText": text or null}.
   void setAgentErrorResponse(uint32_t agentErrorCode);
   void setResponseHeader(const wchar_t *name, const wchar_t *value);
   // The open file as the body, read as it is sent so that no large file is
   // held in memory; the context owns the descriptor until takeResponseFile.
   void setResponseFile(int fd, uint64_t size, const char *contentType);
   // -1 when the body is not a file; the caller then owns the descriptor.
   int takeResponseFile(uint64_t *size);

   // False, appending nothing, when the body would pass the route's limit;
   // once refused, the body stays too large.
   bool onUploadData(const char *data, size_t size);
   // Refuses the body before any of it arrived (a declared length too large).
   void refuseBody() { m_bodyTooLarge = true; }
   // Decodes the content encoding and terminates the body; an encoding that
   // cannot be decoded marks the body invalid.
   void onUploadComplete();
};

// The port the web API server listens on, 0 while it does not run.
uint16_t GetRestAPIPort();

// RFC 6455 frames on the socket of a WebSocket upgrade handler. The
// functions keep no state; writers sharing a socket serialise their calls,
// and the reader writes too (pongs, close answers and refusals). Server
// frames are unfragmented and unmasked.
//
// The wait for a client's next frame, and the largest message it may send.
constexpr uint32_t WEBSOCKET_READ_TIMEOUT = 60000;
constexpr size_t WEBSOCKET_MAX_MESSAGE_SIZE = 4194304;
//
// Reads the client's next message: its fragments joined, pings on the way
// answered with pongs, pongs skipped. True with the unmasked message
// appended to payload and its opcode (1 text, 2 binary) in frameType, or
// with the client's close (opcode 8) and its payload, already answered with
// the client's code. False when the connection is over, frameType then
// holding the opcode of the last frame begun: a read failure, no frame
// begun within timeoutMs (INFINITE waits; answered with close 1001), a
// frame the protocol refuses (close 1002: unmasked, reserved bits, unknown
// opcode, a fragmented or oversized control frame, a continuation without a
// message or a new message inside one) or a message above maxMessageSize
// (close 1009, refused before its payload is read). Each frame once begun
// must keep coming: a second without a byte ends it. The reader's own
// frames go out under writeLock when one is given, the lock the session's
// other writers take, so that no frame lands inside another.
bool ReadWebsocketFrame(SOCKET socket, ByteStream *payload, uint8_t *frameType, uint32_t timeoutMs = WEBSOCKET_READ_TIMEOUT,
                        size_t maxMessageSize = WEBSOCKET_MAX_MESSAGE_SIZE, std::mutex *writeLock = nullptr);
void SendWebsocketFrame(SOCKET socket, const void *data, size_t size);
void SendWebsocketBinaryFrame(SOCKET socket, const void *data, size_t size);
void SendWebsocketCloseFrame(SOCKET socket, uint16_t statusCode);
// Sends the close frame, then has the HTTP library close the upgraded
// connection; returns the library's result.
int RejectWebsocketConnection(SOCKET socket, MHD_UpgradeResponseHandle *handle, uint16_t statusCode);

// Seconds since 1970 as the one-time tokens of WebSocket sessions age: the
// system clock unless a test set its own (null brings it back).
time_t WebSocketTokensNow();
void SetWebSocketTokensClock(time_t (*clock)());
