// The SMTP driver's OAuth2 access token: obtained from the token endpoint with the client
// credentials grant and kept until a minute before it expires.
#include "smtp-driver.h"

#include "ncd-http.h"

#include <ovjson.h>
#include <ovlog.h>

#include <cstdlib>
#include <cstring>
#include <ctime>

namespace
{
// "expires_in" as services write it: a number, a text holding one, or a flag.
bool ReadLifetime(json_t *value, int64_t *seconds)
{
   if (json_is_integer(value))
      *seconds = json_integer_value(value);
   else if (json_is_string(value))
      *seconds = strtoll(json_string_value(value), nullptr, 0);
   else if (json_is_boolean(value))
      *seconds = json_is_true(value) ? 1 : 0;
   else
      return false;
   return true;
}

std::string Escaped(CURL *handle, const char *value, bool *failed)
{
   char *escaped = curl_easy_escape(handle, value, 0);
   if (escaped == nullptr)
   {
      *failed = true;
      return std::string();
   }
   std::string out(escaped);
   explicit_bzero(escaped, out.size());
   curl_free(escaped);
   return out;
}
} // namespace

bool SmtpDriver::getAccessToken()
{
   if (m_accessToken != nullptr && time(nullptr) < m_tokenExpiry - 60)
      return true;
   ovlog_debug_tag(SMTP_DEBUG_TAG, 5, L"Acquiring OAuth2 access token from %hs", m_tokenEndpoint);
   ByteStream response(4096);
   CURL *handle = CreateHttpHandle("http,https", 30, &response);
   if (handle == nullptr)
   {
      ovlog_debug_tag(SMTP_DEBUG_TAG, 4, L"curl_easy_init() failed for OAuth2 token request");
      return false;
   }
   bool escapeFailed = false;
   std::string clientId = Escaped(handle, m_clientId, &escapeFailed);
   std::string clientSecret = Escaped(handle, m_clientSecret, &escapeFailed);
   std::string scope = Escaped(handle, m_scope, &escapeFailed);
   if (escapeFailed)
   {
      ovlog_debug_tag(SMTP_DEBUG_TAG, 4, L"Failed to URL-encode OAuth2 token request parameters");
      curl_easy_cleanup(handle);
      return false;
   }
   char body[2048];
   snprintf(body, sizeof(body), "grant_type=client_credentials&client_id=%s&client_secret=%s&scope=%s", clientId.c_str(),
            clientSecret.c_str(), scope.c_str());
   explicit_bzero(&clientSecret[0], clientSecret.size());
   curl_easy_setopt(handle, CURLOPT_POSTFIELDS, body);
   curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
   curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
   curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, 10L);
   char errorText[CURL_ERROR_SIZE];
   if (!SetRequestUrl(handle, m_tokenEndpoint, errorText))
   {
      explicit_bzero(body, sizeof(body));
      curl_easy_cleanup(handle);
      return false;
   }
   long status;
   CURLcode code = PerformRequest(handle, &status);
   explicit_bzero(body, sizeof(body));
   if (code != CURLE_OK)
   {
      ovlog_debug_tag(SMTP_DEBUG_TAG, 4, L"OAuth2 token request failed (%d: %hs)", static_cast<int>(code), RequestErrorText(code, errorText));
      return false;
   }
   if (status != 200)
   {
      ovlog_debug_tag(SMTP_DEBUG_TAG, 4, L"OAuth2 token endpoint returned HTTP %d", static_cast<int>(status));
      return false;
   }
   response.writeByte(0);
   json_error_t error;
   json_t *answer = json_loads(reinterpret_cast<const char *>(response.buffer()), 0, &error);
   if (answer == nullptr)
   {
      ovlog_debug_tag(SMTP_DEBUG_TAG, 4, L"Failed to parse OAuth2 token response: %hs", error.text);
      return false;
   }
   json_t *token = json_object_get(answer, "access_token");
   int64_t lifetime = 0;
   if (!json_is_string(token) || !ReadLifetime(json_object_get(answer, "expires_in"), &lifetime) || lifetime <= 0)
   {
      ovlog_debug_tag(SMTP_DEBUG_TAG, 4, L"OAuth2 token response missing access_token or expires_in");
      json_decref(answer);
      return false;
   }
   MemFree(m_accessToken);
   m_accessToken = MemCopyStringA(json_string_value(token));
   m_tokenExpiry = static_cast<int64_t>(time(nullptr)) + lifetime;
   json_decref(answer);
   ovlog_debug_tag(SMTP_DEBUG_TAG, 5, L"OAuth2 access token acquired, expires in %lld seconds", static_cast<long long>(lifetime));
   return true;
}
