// The drivers' HTTP handles and deliveries on libcurl: POST, answers
// collected in a byte stream, TLS peer verification on.
#include "ovpdsd-http.h"

#include <ovbytestream.h>
#include <ovlog.h>

#include <curl/curl.h>

#include <string>

CURL *CreatePostHandle(const wchar_t *debugTag, const char *url, long timeout, const char *userAgent)
{
   CURL *curl = curl_easy_init();
   if (curl == nullptr)
   {
      ovlog_debug_tag(debugTag, 4, L"Call to curl_easy_init() failed");
      return nullptr;
   }
   curl_easy_setopt(curl, CURLOPT_POST, 1L);
   curl_easy_setopt(curl, CURLOPT_HEADER, 0L);
   curl_easy_setopt(curl, CURLOPT_TIMEOUT, timeout);
   curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, ByteStream::curlWriteFunction);
   curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
   curl_easy_setopt(curl, CURLOPT_USERAGENT, userAgent);
   curl_easy_setopt(curl, CURLOPT_URL, url);
   return curl;
}

bool PostOnHandle(const wchar_t *debugTag, CURL *curl, const char *data, size_t size, long *status)
{
   ByteStream response(32768);
   char errorText[CURL_ERROR_SIZE] = "";
   curl_easy_setopt(curl, CURLOPT_POSTFIELDS, data);
   curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(size));
   curl_easy_setopt(curl, CURLOPT_WRITEDATA, &response);
   curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
   CURLcode rc = curl_easy_perform(curl);
   curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, nullptr);
   curl_easy_setopt(curl, CURLOPT_WRITEDATA, nullptr);
   if (rc != CURLE_OK)
   {
      ovlog_debug_tag(debugTag, 5, L"Call to curl_easy_perform() failed (%hs)", (errorText[0] != 0) ? errorText : curl_easy_strerror(rc));
      return false;
   }
   curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, status);
   ovlog_debug_tag(debugTag, 7, L"HTTP response %03ld, %d bytes data", *status, static_cast<int>(response.size()));
   if (response.size() > 0)
   {
      std::string text(reinterpret_cast<const char *>(response.buffer()), response.size());
      ovlog_debug_tag(debugTag, 7, L"API response: %hs", text.c_str());
   }
   return true;
}
