// One message sent by the webhook driver: the template read afresh, macros filled (escaped
// for the URL or for JSON), the request made and its status, and maybe its JSON answer, judged.
#include "webhook-driver.h"

#include "ncd-http.h"

#include <ovfileio.h>
#include <ovjson.h>
#include <ovlog.h>

#include <cstring>

namespace
{
// A value escaped for a URL; empty for none.
std::string UrlEscaped(CURL *handle, const char *value)
{
   if (value == nullptr || *value == 0)
      return std::string();
   char *escaped = curl_easy_escape(handle, value, 0);
   std::string out = (escaped != nullptr) ? escaped : "";
   curl_free(escaped);
   return out;
}

std::string JsonEscaped(const char *value)
{
   char *escaped = EscapeStringForJSONUtf8(value);
   std::string out(escaped);
   MemFree(escaped);
   return out;
}
} // namespace

int WebhookDriver::checkJsonAnswer(ByteStream *response)
{
   json_t *document = ParseJsonResponse(response, WEBHOOK_DEBUG_TAG, 4);
   if (document == nullptr)
      return -1;
   std::string value = JsonValueAsText(json_object_get_by_path_a(document, m_successJsonPath));
   json_decref(document);
   ovlog_debug_tag(WEBHOOK_DEBUG_TAG, 6, L"JSON path %hs resolved to \"%hs\" (expected \"%hs\")", m_successJsonPath, value.c_str(),
                   m_successValue);
   return (value == m_successValue) ? 0 : 10;
}

int WebhookDriver::send(const NCMessage &message)
{
   char *templateText = LoadFileAsUTF8String(m_templateFile);
   if (templateText == nullptr)
   {
      ovlog_write_tag(OVLOG_ERROR, WEBHOOK_DEBUG_TAG, L"Cannot read template file \"%ls\"", m_templateFile);
      return -1;
   }
   ByteStream response(HTTP_RESPONSE_INITIAL_SIZE);
   CURL *handle = CreateHttpHandle("http,https", m_timeout, &response);
   if (handle == nullptr)
   {
      MemFree(templateText);
      ovlog_debug_tag(WEBHOOK_DEBUG_TAG, 4, L"Call to curl_easy_init() failed");
      return -1;
   }

   std::string url = m_urlHasMacros ? ExpandMacros(m_url, UrlEscaped(handle, message.recipient).c_str(),
                                                   UrlEscaped(handle, message.subject).c_str(), UrlEscaped(handle, message.body).c_str())
                                    : std::string(m_url);
   std::string body =
       ExpandMacros(templateText, JsonEscaped(message.recipient).c_str(), JsonEscaped(message.subject).c_str(), JsonEscaped(message.body).c_str());
   MemFree(templateText);
   ovlog_debug_tag(WEBHOOK_DEBUG_TAG, 7, L"Effective URL: %hs", url.c_str());
   ovlog_debug_tag(WEBHOOK_DEBUG_TAG, 7, L"Request body: %hs", body.c_str());

   curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, m_verifyPeer ? 1L : 0L);
   curl_easy_setopt(handle, CURLOPT_USERAGENT, DriverUserAgent("Webhook").c_str());
   if (strcmp(m_method, "POST") == 0)
      curl_easy_setopt(handle, CURLOPT_POST, 1L);
   else
      curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, m_method);
   curl_easy_setopt(handle, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
   curl_easy_setopt(handle, CURLOPT_POSTFIELDS, body.c_str());
   curl_easy_setopt(handle, CURLOPT_HTTPHEADER, m_headers);
   long status;
   if (!SendRequest(handle, url.c_str(), WEBHOOK_DEBUG_TAG, 4, L"Call to curl_easy_perform() failed (%d: %hs)", &status))
      return -1;
   ovlog_debug_tag(WEBHOOK_DEBUG_TAG, 6, L"HTTP response %03d, %d bytes", static_cast<int>(status), static_cast<int>(response.size()));
   if (!m_successCodes.contains(static_cast<int>(status)))
   {
      if (m_retryCodes.contains(static_cast<int>(status)))
      {
         ovlog_debug_tag(WEBHOOK_DEBUG_TAG, 5, L"HTTP response %03d treated as retryable", static_cast<int>(status));
         return 10;
      }
      ovlog_debug_tag(WEBHOOK_DEBUG_TAG, 4, L"HTTP response %03d treated as failure", static_cast<int>(status));
      return -1;
   }
   return (m_successJsonPath[0] == 0) ? 0 : checkJsonAnswer(&response);
}
