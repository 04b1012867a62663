// The module's HTTP client of the Oxidized REST API: one GET per call, with
// Basic authentication when a login is set and the server's certificate and
// host name verified; JSON answers parsed, text answers copied.
#include "oxidized.h"

#include <ovcurl.h>
#include <ovlog.h>
#include <ovsrvflags.h>

#include <curl/curl.h>

#include <ovbytestream.h>

namespace
{
// False when no answer came; the status is then left as it was.
bool OxidizedHttpGet(const std::string &url, ByteStream *body, long *status)
{
   CURL *curl = curl_easy_init();
   if (curl == nullptr)
   {
      ovlog_debug_tag(OXIDIZED_DEBUG_TAG, 4, L"Call to curl_easy_init() failed");
      return false;
   }
   char errorText[CURL_ERROR_SIZE] = "";
   curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
   curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
   curl_easy_setopt(curl, CURLOPT_HEADER, 0L);
   curl_easy_setopt(curl, CURLOPT_TIMEOUT, 60L);
   curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
   curl_easy_setopt(curl, CURLOPT_USERAGENT, "Orvane Oxidized Integration/" OXIDIZED_VERSION_TEXT);
   curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
   curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
   curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
   curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, ByteStream::curlWriteFunction);
   curl_easy_setopt(curl, CURLOPT_WRITEDATA, body);
   std::string caFile = GetLibCURLTestRoutes().caFile;
   if (!caFile.empty())
      curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.c_str());
   if (g_oxidizedSettings.login[0] != 0)
   {
      curl_easy_setopt(curl, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
      curl_easy_setopt(curl, CURLOPT_USERNAME, g_oxidizedSettings.login);
      curl_easy_setopt(curl, CURLOPT_PASSWORD, g_oxidizedSettings.password);
   }
   CURLcode rc = curl_easy_perform(curl);
   if (rc == CURLE_OK)
   {
      curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, status);
      ovlog_debug_tag(OXIDIZED_DEBUG_TAG, 7, L"Got %d bytes from %hs (HTTP %d)", static_cast<int>(body->size()), url.c_str(),
                      static_cast<int>(*status));
   }
   else
   {
      ovlog_debug_tag(OXIDIZED_DEBUG_TAG, 5, L"Call to curl_easy_perform(%hs) failed (%d: %hs)", url.c_str(), static_cast<int>(rc),
                      (errorText[0] != 0) ? errorText : curl_easy_strerror(rc));
   }
   curl_easy_cleanup(curl);
   return rc == CURLE_OK;
}

// The answer when it came with a status from first to last; logged otherwise.
bool Get(const char *path, long first, long last, ByteStream *body)
{
   if (IsServerFlagSet(AF_SHUTDOWN))
      return false;
   long status = 0;
   if (!OxidizedHttpGet(std::string(g_oxidizedSettings.baseUrl) + "/" + path, body, &status))
      return false;
   if ((status < first) || (status > last))
   {
      ovlog_debug_tag(OXIDIZED_DEBUG_TAG, 5, L"Error response from Oxidized server: HTTP %d", static_cast<int>(status));
      return false;
   }
   return true;
}
} // namespace

json_t *OxidizedGetJson(const char *path)
{
   ByteStream body(32768);
   if (!Get(path, 200, 299, &body))
      return nullptr;
   if (body.size() == 0)
   {
      ovlog_debug_tag(OXIDIZED_DEBUG_TAG, 5, L"Empty response from Oxidized server");
      return nullptr;
   }
   json_error_t error;
   json_t *document = json_loadb(reinterpret_cast<const char *>(body.buffer()), body.size(), 0, &error);
   if (document == nullptr)
   {
      ovlog_debug_tag(OXIDIZED_DEBUG_TAG, 4, L"Failed to parse JSON on line %d: %hs", error.line, error.text);
      return nullptr;
   }
   ovlog_debug_tag(OXIDIZED_DEBUG_TAG, 7, L"Successful JSON response from Oxidized server: %hs",
                   std::string(reinterpret_cast<const char *>(body.buffer()), body.size()).c_str());
   return document;
}

bool OxidizedGetText(const char *path, std::string *body)
{
   ByteStream received(32768);
   if (!Get(path, 200, 399, &received))
      return false;
   body->assign(reinterpret_cast<const char *>(received.buffer()), received.size());
   return true;
}
