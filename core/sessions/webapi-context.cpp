// The context of one web API request: who sent it, what it asks (path,
// placeholders, query, body) and the answer its handler leaves behind.
#include "ovcore-sessions-webapi.h"

#include <ovinetaddr.h>
#include <ovjson.h>
#include <ovlog.h>
#include <ovsrv-agent-errors.h>
#include <ovstring.h>
#include <ovtext.h>

#include <jansson.h>
#include <microhttpd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <unistd.h>

// Carries one web request from its arrival to its answer. Body data comes in through onUploadData,
// and onUploadComplete must follow before a handler reads it, since that step unpacks a compressed
// body and terminates it. The typed getters turn missing or malformed values into defaults. The
// answer is either data in memory or an open file: setting one discards the other, and the context
// closes a file that nobody has taken.
#define DEBUG_TAG L"restapi"

namespace
{
constexpr size_t STREAM_GROWTH_STEP = 32768;
constexpr size_t INFLATE_CHUNK_SIZE = 32768;

// Both bounds are inclusive. A negative min also makes ParseNumber use signed conversion.
struct NumberRange
{
   int64_t min;
   int64_t max;
};

constexpr NumberRange INT32_RANGE = {INT32_MIN, INT32_MAX};
constexpr NumberRange UINT32_RANGE = {0, UINT32_MAX};
constexpr NumberRange INT64_RANGE = {INT64_MIN, INT64_MAX};

// Hexadecimal after a "0x" prefix, else decimal with leading zeros; false
// when anything follows the number or it lies outside the range, so that a
// number too large never wraps round to a small one.
bool ParseNumber(const char *text, NumberRange range, int64_t *value)
{
   const char *digits = text;
   int base = 10;
   if (strncmp(text, "0x", 2) == 0)
   {
      // "0x1F" is read as 1F in base 16 and gives 31. An upper-case "0X1F" stays decimal, stops at
      // the X and is refused.
      digits = text + 2;
      base = 16;
   }
   char *end;
   // The conversion functions set errno on overflow but never reset it, so a stale value would
   // make a good number fail.
   errno = 0;
   if (range.min < 0)
   {
      *value = strtoll(digits, &end, base);
   }
   else
   {
      // Unsigned conversion would take a minus sign as a wrap to a large number.
      if (strchr(digits, '-') != nullptr)
         return false;
      // Compared while still unsigned: with UINT32_RANGE, 4294967295 passes and 4294967296 is
      // refused before the cast to a signed type.
      unsigned long long unsignedValue = strtoull(digits, &end, base);
      if (unsignedValue > static_cast<unsigned long long>(range.max))
         return false;
      *value = static_cast<int64_t>(unsignedValue);
   }
   // Empty digits count as zero, so "" and "0x" both give 0; the integer query getters therefore
   // test for an empty text first. The value may have been written even when the result is false.
   return (*end == 0) && (end != digits || *digits == 0) && (errno == 0) && (*value >= range.min) && (*value <= range.max);
}

// A text that does not fit the buffer whole is no number: its cut-off part
// could hide what follows the digits.
bool ParseNumberW(const wchar_t *text, NumberRange range, int64_t *value)
{
   char buffer[64];
   // snprintf returns the length the whole text would need, so 63 characters fit and 64 are
   // refused. It is negative if a character cannot be converted.
   int length = snprintf(buffer, sizeof(buffer), "%ls", text);
   return (length >= 0) && (static_cast<size_t>(length) < sizeof(buffer)) && ParseNumber(buffer, range, value);
}
} // namespace

// Copies the path but takes ownership of the placeholders map, which the destructor deletes. The
// connection may be null, which leaves the workstation empty.
Context::Context(MHD_Connection *connection, const char *path, Method method, RouteHandler handler, const UserAuthenticationToken &token,
                 uint32_t userId, const wchar_t *loginName, uint64_t systemRights, StringMap *placeholders,
                 WebSocketHandler webSocketHandler, size_t maxBodySize)
    : m_connection(connection), m_method(method), m_path(strdup(path)), m_handler(handler), m_requestData(STREAM_GROWTH_STEP),
      m_responseData(STREAM_GROWTH_STEP), m_token(token), m_placeholders(placeholders), m_webSocketHandler(webSocketHandler),
      m_maxBodySize(maxBodySize), m_userId(userId), m_systemRights(systemRights)
{
   wcslcpy(m_loginName, loginName, 64);
   m_workstation[0] = 0;
   const MHD_ConnectionInfo *info = (connection != nullptr) ? MHD_get_connection_info(connection, MHD_CONNECTION_INFO_CLIENT_ADDRESS) : nullptr;
   if ((info != nullptr) && (info->client_addr != nullptr))
      InetAddress::createFromSockaddr(info->client_addr).toString(m_workstation);
}

Context::~Context()
{
   dropResponseFile();
   if (m_requestDocument != nullptr)
      json_decref(m_requestDocument);
   delete m_responseHeaders;
   delete m_placeholders;
   free(m_path);
}

// Parses on first use and keeps the result. The caller gets a borrowed reference that dies with
// the context and must not be released. An empty or malformed body gives null, and a malformed one
// is parsed again on the next call.
json_t *Context::getRequestDocument()
{
   if ((m_requestDocument == nullptr) && (getRequestDataSize() > 0))
   {
      json_error_t error;
      m_requestDocument = json_loadb(reinterpret_cast<const char *>(m_requestData.buffer()), getRequestDataSize(), 0, &error);
      if (m_requestDocument == nullptr)
         ovlog_debug_tag(DEBUG_TAG, 6, L"Cannot parse request document (%hs)", error.text);
   }
   return m_requestDocument;
}

uint32_t Context::getPlaceholderValueAsUInt32(const wchar_t *name, uint32_t defaultValue) const
{
   const wchar_t *text = getPlaceholderValue(name);
   int64_t value;
   return ((text != nullptr) && ParseNumberW(text, UINT32_RANGE, &value)) ? static_cast<uint32_t>(value) : defaultValue;
}

const char *Context::getQueryParameter(const char *name) const
{
   return MHD_lookup_connection_value(m_connection, MHD_GET_ARGUMENT_KIND, name);
}

// "12abc", an empty value and 3000000000, which is beyond 32 bits signed, all give the default.
int32_t Context::getQueryParameterAsInt32(const char *name, int32_t defaultValue) const
{
   const char *text = getQueryParameter(name);
   int64_t value;
   return ((text != nullptr) && (*text != 0) && ParseNumber(text, INT32_RANGE, &value)) ? static_cast<int32_t>(value) : defaultValue;
}

uint32_t Context::getQueryParameterAsUInt32(const char *name, uint32_t defaultValue) const
{
   const char *text = getQueryParameter(name);
   int64_t value;
   return ((text != nullptr) && (*text != 0) && ParseNumber(text, UINT32_RANGE, &value)) ? static_cast<uint32_t>(value) : defaultValue;
}

bool Context::getQueryParameterAsBoolean(const char *name, bool defaultValue) const
{
   const char *text = getQueryParameter(name);
   if (text == nullptr)
      return defaultValue;
   if (!strcasecmp(text, "true") || !strcasecmp(text, "yes"))
      return true;
   // A value given but not understood is a "no": the default speaks only for an absent one.
   int64_t value;
   // Thus "1", "-1" and "0x10" are true, while "0", "on" and an empty value are false.
   return ParseNumber(text, INT64_RANGE, &value) && (value != 0);
}

int64_t Context::getQueryParameterAsTime(const char *name, int64_t defaultValue) const
{
   const char *text = getQueryParameter(name);
   return (text != nullptr) ? ParseTimestamp(text, defaultValue) : defaultValue;
}

const char *Context::getRequestHeader(const char *name) const
{
   return MHD_lookup_connection_value(m_connection, MHD_HEADER_KIND, name);
}

void Context::setJsonResponse(json_t *value)
{
   // One line with a blank after each comma and colon: the form clients read.
   char *text = json_dumps(value, JSON_ENCODE_ANY);
   // If serializing fails, the answer is an empty body that is still marked as JSON. The caller
   // keeps its reference to the value.
   setResponseData(text, (text != nullptr) ? strlen(text) : 0, "application/json");
   free(text);
}

void Context::dropResponseFile()
{
   // -1 marks "no file", because 0 is a valid descriptor.
   if (m_responseFile != -1)
      close(m_responseFile);
   m_responseFile = -1;
}

void Context::setResponseData(const void *data, size_t size, const char *contentType)
{
   dropResponseFile();
   m_responseData.clear();
   m_responseData.write(data, size);
   snprintf(m_responseContentType, sizeof(m_responseContentType), "%s", contentType);
}

// Takes ownership of the descriptor. The file held before is closed first, so the same descriptor
// must not be passed in again while it is still held.
void Context::setResponseFile(int fd, uint64_t size, const char *contentType)
{
   dropResponseFile();
   m_responseFile = fd;
   m_responseFileSize = size;
   m_responseData.clear();
   snprintf(m_responseContentType, sizeof(m_responseContentType), "%s", contentType);
}

int Context::takeResponseFile(uint64_t *size)
{
   int fd = m_responseFile;
   *size = m_responseFileSize;
   // Hands the descriptor to the caller, who must close it; without this reset the destructor
   // would close it too. The size means something only if the returned descriptor is not -1.
   m_responseFile = -1;
   return fd;
}

void Context::setErrorResponse(const char *reason)
{
   json_t *body = json_object();
   json_object_set_new(body, "reason", json_string(reason));
   setJsonResponse(body);
   json_decref(body);
}

void Context::setAgentErrorResponse(uint32_t agentErrorCode)
{
   json_t *body = json_object();
   json_object_set_new(body, "reason", json_string("Agent error"));
   json_object_set_new(body, "agentErrorCode", json_integer(agentErrorCode));
   const wchar_t *text = AgentErrorCodeToText(agentErrorCode);
   // The key is present even for a code without a text, with JSON null as its value.
   json_object_set_new(body, "agentErrorText", (text != nullptr) ? json_string_w(text) : json_null());
   setJsonResponse(body);
   json_decref(body);
}

void Context::setResponseHeader(const wchar_t *name, const wchar_t *value)
{
   if (name == nullptr)
      return;
   // The map is created with the first header, so a null map means that none were set.
   if (m_responseHeaders == nullptr)
      m_responseHeaders = new StringMap();
   m_responseHeaders->set(name, value);
}

bool Context::onUploadData(const char *data, size_t size)
{
   if (m_bodyTooLarge)
   {
      m_discardedSize += size;
      return false;
   }
   // A chunk that would pass the limit is refused whole. With a limit of 100 and 90 bytes held, a
   // chunk of 20 stores nothing and sets the discarded size to 20; a further 30 makes it 50.
   // Reaching exactly 100 is still accepted.
   if (m_requestData.size() + size > m_maxBodySize)
   {
      m_bodyTooLarge = true;
      m_discardedSize = size;
      ovlog_debug_tag(DEBUG_TAG, 4, L"Request body exceeds maximum size limit (%u bytes)", static_cast<unsigned>(m_maxBodySize));
      return false;
   }
   m_requestData.write(data, size);
   return true;
}

bool Context::decompressBody(const char *encoding)
{
   z_stream stream = {};
   // 15 is the largest window and 32 makes zlib detect a zlib or gzip header by itself, so one
   // call serves both encodings. Raw deflate data without a header fails.
   if (inflateInit2(&stream, 15 + 32) != Z_OK)
      return false;
   // Starts at four times the packed size as a guess, but never above the body limit.
   ByteStream output(std::min(m_requestData.size() * 4, m_maxBodySize));
   stream.next_in = const_cast<Bytef *>(m_requestData.buffer());
   stream.avail_in = static_cast<uInt>(m_requestData.size());
   uint8_t chunk[INFLATE_CHUNK_SIZE];
   bool success = false;
   while (true)
   {
      stream.next_out = chunk;
      stream.avail_out = sizeof(chunk);
      int rc = inflate(&stream, Z_NO_FLUSH);
      size_t produced = sizeof(chunk) - stream.avail_out;
      // Z_BUF_ERROR is tolerated while output still appears. For a body cut short, inflate ends up
      // returning it with no output, which leaves the loop as a failure instead of spinning.
      if ((rc != Z_OK) && (rc != Z_STREAM_END) && !((rc == Z_BUF_ERROR) && (produced > 0)))
         break;
      // Tested before each write, so a small body that unpacks to a huge one is stopped after at
      // most one chunk beyond the limit, and that chunk is not stored.
      if (output.size() + produced > m_maxBodySize)
      {
         ovlog_debug_tag(DEBUG_TAG, 4, L"Decompressed request body exceeds maximum size limit (%u bytes)",
                         static_cast<unsigned>(m_maxBodySize));
         break;
      }
      output.write(chunk, produced);
      // Only the end mark of the stream counts as success; bytes after it are ignored.
      if (rc == Z_STREAM_END)
      {
         success = true;
         break;
      }
   }
   inflateEnd(&stream);
   if (!success)
      return false;

   ovlog_debug_tag(DEBUG_TAG, 6, L"Web API request body decompressed (%u -> %u bytes, Content-Encoding: %hs)",
                   static_cast<unsigned>(m_requestData.size()), static_cast<unsigned>(output.size()), encoding);
   // The packed body is replaced only after full success; on failure it is left as received and
   // the caller marks the body invalid.
   m_requestData.clear();
   m_requestData.write(output.buffer(), output.size());
   return true;
}

void Context::onUploadComplete()
{
   // An empty body skips the encoding check, so even an unknown Content-Encoding does not make it
   // invalid.
   if (m_requestData.size() == 0)
      return;

   const char *encoding = getRequestHeader(MHD_HTTP_HEADER_CONTENT_ENCODING);
   if ((encoding != nullptr) && (*encoding != 0) && strcasecmp(encoding, "identity"))
   {
      if (!strcasecmp(encoding, "gzip") || !strcasecmp(encoding, "x-gzip") || !strcasecmp(encoding, "deflate"))
      {
         if (!decompressBody(encoding))
         {
            ovlog_debug_tag(DEBUG_TAG, 4, L"Cannot decompress Web API request body (Content-Encoding: %hs)", encoding);
            m_invalidBody = true;
            return;
         }
      }
      else
      {
         ovlog_debug_tag(DEBUG_TAG, 4, L"Unsupported Content-Encoding \"%hs\" in Web API request", encoding);
         m_invalidBody = true;
         return;
      }
   }
   // The zero lets the body be read as a C string. It is added after unpacking, so it never
   // becomes part of the compressed input, and the invalid-body paths return without it.
   m_requestData.writeByte(0);
   ovlog_debug_tag(DEBUG_TAG, 6, L"Web API request data received (%u bytes)", static_cast<unsigned>(getRequestDataSize()));
}
