// The remote-write HTTP receiver: one endpoint path, POST only, served by
// libmicrohttpd's own polling thread.
#include "prometheus.h"

#include <ovinetaddr.h>
#include <ovlog.h>

#include <microhttpd.h>

#include <netinet/in.h>

#include <cstdarg>
#include <cstring>

namespace
{
// Runs one HTTP daemon whose handler gathers a POST body piece by piece, hands it to
// ProcessRemoteWriteData and turns the result into a status code. Each request has its own
// RequestBody, kept in the library's context pointer from the first handler call until
// RequestCompleted frees it. The daemon pointer and the endpoint are the only shared state. The
// endpoint is set before the daemon starts and is then only read by its thread.
MHD_Daemon *s_daemon = nullptr;
std::string s_endpoint;

struct RequestBody
{
   std::vector<uint8_t> data;
   bool tooLarge = false;
};

// A message longer than the buffer is cut. The library may end its messages with a newline, which
// is dropped here.
void MicroHttpdLogger(void *, const char *format, va_list args)
{
   char message[8192];
   vsnprintf(message, sizeof(message), format, args);
   size_t length = strlen(message);
   if (length > 0 && message[length - 1] == '\n')
      message[length - 1] = 0;
   ovlog_debug_tag(PROMETHEUS_DEBUG_TAG, 6, L"MicroHTTPD: %hs", message);
}

MHD_Result Respond(MHD_Connection *connection, unsigned int status, const char *text)
{
   // The persistent mode does not copy the text, so callers must pass strings that outlive the
   // response, such as literals.
   MHD_Response *response = MHD_create_response_from_buffer(strlen(text), const_cast<char *>(text), MHD_RESPMEM_PERSISTENT);
   MHD_Result result = MHD_queue_response(connection, status, response);
   // Drops only this function's reference; the queued response holds its own until it is sent.
   MHD_destroy_response(response);
   return result;
}

MHD_Result RemoteWriteRequestHandler(void *, MHD_Connection *connection, const char *url, const char *method, const char *,
                                     const char *uploadData, size_t *uploadDataSize, void **requestContext)
{
   // The library calls this several times per request: first with no context and only the headers,
   // then once for each piece of the body, and last with a size of zero, when the answer is given.
   auto *body = static_cast<RequestBody *>(*requestContext);
   if (body == nullptr)
   {
      *requestContext = new RequestBody();
      return MHD_YES;
   }
   bool accepted = (strcmp(method, "POST") == 0) && (s_endpoint == url);
   if (*uploadDataSize != 0)
   {
      // The answer waits for the end of the upload; what is not kept is read
      // and dropped, so the buffer never grows past the limit.
      if (!accepted)
      {
         *uploadDataSize = 0;
         return MHD_YES;
      }
      // A body of exactly 33554432 bytes still passes. With 33554400 held, a piece of 100 would
      // make 33554500, so the request is marked and later pieces are dropped.
      if (!body->tooLarge && body->data.size() + *uploadDataSize > REMOTE_WRITE_MAX_BODY_SIZE)
      {
         body->tooLarge = true;
         // Assigning a new vector gives the memory back at once, whereas clear() would keep the
         // capacity until the request ends.
         body->data = std::vector<uint8_t>();
      }
      if (!body->tooLarge)
         body->data.insert(body->data.end(), uploadData, uploadData + *uploadDataSize);
      *uploadDataSize = 0;
      return MHD_YES;
   }
   // The order decides the answer when several checks fail: a GET to a wrong path gets 405, and an
   // oversized POST to a wrong path gets 404, since its body was never kept.
   if (strcmp(method, "POST") != 0)
      return Respond(connection, MHD_HTTP_METHOD_NOT_ALLOWED, "Method not allowed");
   if (s_endpoint != url)
      return Respond(connection, MHD_HTTP_NOT_FOUND, "Not found");
   if (body->tooLarge)
      return Respond(connection, MHD_HTTP_CONTENT_TOO_LARGE, "Payload too large");
   if (body->data.empty())
      return Respond(connection, MHD_HTTP_BAD_REQUEST, "No data received");
   switch (ProcessRemoteWriteData(body->data.data(), body->data.size()))
   {
      case RemoteWriteResult::Processed:
         // This means the body was decoded; it is also the answer when no mapping matched any
         // sample.
         return Respond(connection, MHD_HTTP_OK, "OK");
      case RemoteWriteResult::TooLarge:
         return Respond(connection, MHD_HTTP_CONTENT_TOO_LARGE, "Payload too large");
      default:
         return Respond(connection, MHD_HTTP_BAD_REQUEST, "Failed to process request");
   }
}

void RequestCompleted(void *, MHD_Connection *, void **requestContext, MHD_RequestTerminationCode)
{
   // Also runs when the client breaks off, so a half-received body is freed too. Deleting a null
   // context does nothing.
   delete static_cast<RequestBody *>(*requestContext);
   *requestContext = nullptr;
}
} // namespace

bool StartHttpServer(const char *address, uint16_t port, const char *endpoint)
{
   // Must be set before the daemon starts, because its thread compares request paths with it. The
   // match is exact, so a trailing slash makes a different path.
   s_endpoint = endpoint;
   InetAddress listenAddress = InetAddress::parse(address);
   if (!listenAddress.isValid())
   {
      ovlog_write_tag(OVLOG_ERROR, PROMETHEUS_DEBUG_TAG, L"Invalid listen address: %hs", address);
      return false;
   }
   sockaddr_storage socketAddress{};
   listenAddress.fillSockAddr(reinterpret_cast<SockAddrBuffer *>(&socketAddress), port);
   // One internal thread serves all connections, so while one body is being processed the others
   // wait.
   unsigned int flags = MHD_USE_ERROR_LOG | MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_POLL;
   if (listenAddress.getFamily() == AF_INET6)
      flags |= MHD_USE_IPv6;
   s_daemon = MHD_start_daemon(flags, port, nullptr, nullptr, RemoteWriteRequestHandler, nullptr, MHD_OPTION_SOCK_ADDR, &socketAddress,
                               MHD_OPTION_EXTERNAL_LOGGER, MicroHttpdLogger, nullptr, MHD_OPTION_NOTIFY_COMPLETED, RequestCompleted,
                               nullptr, MHD_OPTION_END);
   if (s_daemon == nullptr)
   {
      ovlog_write_tag(OVLOG_ERROR, PROMETHEUS_DEBUG_TAG, L"Failed to start HTTP server on %hs:%u", address, port);
      return false;
   }
   ovlog_write_tag(OVLOG_INFO, PROMETHEUS_DEBUG_TAG, L"Listening on http://%hs:%u%hs", address, port, endpoint);
   return true;
}

void StopHttpServer()
{
   // Nothing to stop when the receiver was disabled or failed to start.
   if (s_daemon == nullptr)
      return;
   // Returns only after the polling thread has ended, so no handler is still reading the mappings
   // when the caller clears them.
   MHD_stop_daemon(s_daemon);
   s_daemon = nullptr;
   ovlog_debug_tag(PROMETHEUS_DEBUG_TAG, 1, L"HTTP server stopped");
}
