// A client's GET on the Engine's API: over the Unix socket or TCP, and for
// TLS with the peer and its host name verified against the credentials'
// CA certificates, which the SSL-context step adds with the client
// certificate.
#include "docker.h"

#include <ovversion.h>
#include <ovbytestream.h>
#include <ovcore-objects-macros.h>
#include <ovlog.h>
#include <ovsrvflags.h>
#include <ovunicode-string.h>

#include <curl/curl.h>

namespace
{
// Goes between the base URL and the path, so paths given to httpGet start with a slash:
// "/networks" is requested as "/v1.47/networks".
constexpr const char *API_VERSION_PREFIX = "/v1.47";
constexpr const char *USER_AGENT = "Orvane Docker Connector/" ORVANE_VERSION_STRING_A;

// Adapts the member function to libcurl's callback signature; the last argument is the client that
// httpGet registered. Any result but CURLE_OK makes libcurl give up the connection.
CURLcode InstallCertificates(CURL *, void *context, void *client)
{
   return static_cast<DockerClient *>(client)->installCertificates(static_cast<SSL_CTX *>(context)) ? CURLE_OK : CURLE_SSL_CERTPROBLEM;
}
} // namespace

// A slash in the text is encoded as well: "a/b" becomes "a%2Fb" and cannot add a path level.
std::string DockerPathSegment(const wchar_t *text)
{
   return WideToUTF8(PercentEncoded(text).cstr());
}

std::string DockerPathSegment(const char *text)
{
   return DockerPathSegment(UTF8ToWide(text).c_str());
}

// All failures give the same null, with the cause only in the debug log. A returned document must
// be released by the caller with json_decref.
json_t *DockerClient::httpGet(const char *path)
{
   // Once shutdown has begun no request is started, as each could hold its thread for up to the
   // 30-second timeout.
   if (IsServerFlagSet(AF_SHUTDOWN))
      return nullptr;
   char url[1024];
   snprintf(url, sizeof(url), "%s%s%s", m_baseUrl.c_str(), API_VERSION_PREFIX, path);

   CURL *curl = curl_easy_init();
   if (curl == nullptr)
   {
      ovlog_debug_tag(DOCKER_DEBUG_TAG, 4, L"DockerClient::httpGet: curl_easy_init() failed");
      return nullptr;
   }
   ByteStream response(32768);
   // Starts empty so that the failure message below can tell whether libcurl wrote a detailed
   // text, and otherwise falls back to the general one for the code. The buffer must live as long
   // as the handle.
   char errorText[CURL_ERROR_SIZE] = "";
   curl_easy_setopt(curl, CURLOPT_HEADER, 0L);
   curl_easy_setopt(curl, CURLOPT_TIMEOUT, 30L);
   curl_easy_setopt(curl, CURLOPT_USERAGENT, USER_AGENT);
   curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, ByteStream::curlWriteFunction);
   curl_easy_setopt(curl, CURLOPT_WRITEDATA, &response);
   curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
   curl_easy_setopt(curl, CURLOPT_URL, url);
   if (!m_socketPath.empty())
      curl_easy_setopt(curl, CURLOPT_UNIX_SOCKET_PATH, m_socketPath.c_str());
   if (m_tls)
   {
      curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
      // The value 2 demands that the certificate match the host name in the URL, in addition to
      // the chain check above.
      curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
      CURLcode rc = curl_easy_setopt(curl, CURLOPT_SSL_CTX_FUNCTION, InstallCertificates);
      if (rc == CURLE_OK)
         rc = curl_easy_setopt(curl, CURLOPT_SSL_CTX_DATA, this);
      if (rc != CURLE_OK)
      {
         // Without the callback neither the CA nor the client certificate
         // would be used: the request would not be the one configured.
         ovlog_debug_tag(DOCKER_DEBUG_TAG, 1, L"DockerClient: SSL context callback is not supported by TLS backend (%d: %hs)",
                         static_cast<int>(rc), curl_easy_strerror(rc));
         curl_easy_cleanup(curl);
         return nullptr;
      }
   }

   CURLcode rc = curl_easy_perform(curl);
   long status = 0;
   // The status has to be read before the cleanup, which destroys the handle. After a failed
   // transfer it stays 0.
   if (rc == CURLE_OK)
      curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
   curl_easy_cleanup(curl);
   if (rc != CURLE_OK)
   {
      ovlog_debug_tag(DOCKER_DEBUG_TAG, 5, L"DockerClient::httpGet(%hs) failed (%d: %hs)", url, static_cast<int>(rc),
                      (errorText[0] != 0) ? errorText : curl_easy_strerror(rc));
      return nullptr;
   }
   ovlog_debug_tag(DOCKER_DEBUG_TAG, 7, L"DockerClient::httpGet(%hs): %d bytes, HTTP %d", url, static_cast<int>(response.size()),
                   static_cast<int>(status));
   // Redirects are not followed, as libcurl does so only on request, so a 301 ends here as a
   // failure too.
   if ((status < 200) || (status > 299))
   {
      ovlog_debug_tag(DOCKER_DEBUG_TAG, 5, L"DockerClient::httpGet(%hs): HTTP %d", path, static_cast<int>(status));
      return nullptr;
   }
   // A 204 passes the status check but has no body, and is turned away here before the parser sees
   // it.
   if (response.size() == 0)
   {
      ovlog_debug_tag(DOCKER_DEBUG_TAG, 5, L"DockerClient::httpGet(%hs): empty response", path);
      return nullptr;
   }
   json_error_t error;
   // The length is passed explicitly, so the buffer needs no terminating zero. With no flags set,
   // jansson accepts only an object or an array at the top level and rejects text after it.
   json_t *document = json_loadb(reinterpret_cast<const char *>(response.buffer()), response.size(), 0, &error);
   if (document == nullptr)
      ovlog_debug_tag(DOCKER_DEBUG_TAG, 4, L"DockerClient::httpGet(%hs): failed to parse JSON on line %d: %hs", path, error.line, error.text);
   return document;
}
