// The request steps every HTTP SMS gateway driver takes alike: the message's values, the
// handle, the masked URL log line, the transfer with its failure lines and the answer.
#include "ncd-sms-gateway.h"

#include <ovlog.h>

#include <cstring>

GatewayMessage ReadGatewayMessage(const NCMessage &message, const wchar_t *tag, const wchar_t *format)
{
   GatewayMessage out = {(message.recipient != nullptr) ? message.recipient : "", (message.body != nullptr) ? message.body : ""};
   if (format != nullptr)
      ovlog_debug_tag(tag, 4, format, out.recipient, out.text);
   return out;
}

CURL *CreateGatewayHandle(const wchar_t *tag, ByteStream *response)
{
   CURL *handle = CreateHttpHandle("http,https", 10, response);
   if (handle == nullptr)
      ovlog_debug_tag(tag, 4, L"Call to curl_easy_init() failed");
   return handle;
}

std::string MaskQueryValues(const std::string &url, std::initializer_list<const char *> secretNames)
{
   std::string masked = url;
   size_t query = masked.find('?');
   if (query == std::string::npos)
      return masked;
   for (size_t start = query + 1; start < masked.size();)
   {
      size_t end = masked.find('&', start);
      if (end == std::string::npos)
         end = masked.size();
      size_t equals = masked.find('=', start);
      if (equals != std::string::npos && equals < end)
      {
         std::string name = masked.substr(start, equals - start);
         for (const char *secret : secretNames)
         {
            if (name == secret && end > equals + 1)
            {
               masked.replace(equals + 1, end - equals - 1, "***");
               end = equals + 4;
               break;
            }
         }
      }
      start = end + 1;
   }
   return masked;
}

bool PerformGatewayRequest(CURL *handle, const std::string &url, const GatewayRequestStyle &style, long *status)
{
   ovlog_debug_tag(style.tag, style.urlLogLevel, L"URL set to \"%hs\"", MaskQueryValues(url, style.secretNames).c_str());
   char errorText[CURL_ERROR_SIZE];
   if (!SetRequestUrl(handle, url.c_str(), errorText))
   {
      if (style.urlFailureWithError)
         ovlog_debug_tag(style.tag, 4, L"Call to curl_easy_setopt(CURLOPT_URL) failed: %hs", errorText);
      else
         ovlog_debug_tag(style.tag, 4, L"Call to curl_easy_setopt(CURLOPT_URL) failed");
      curl_easy_cleanup(handle);
      return false;
   }
   CURLcode code = PerformRequest(handle, status);
   if (*status == 0)
      *status = 500;
   if (code == CURLE_OK)
      return true;
   if (style.transferFailureWithDetails)
      ovlog_debug_tag(style.tag, 4, L"Call to curl_easy_perform() failed (%d: %hs)", static_cast<int>(code), RequestErrorText(code, errorText));
   else
      ovlog_debug_tag(style.tag, 4, L"Call to curl_easy_perform() failed");
   return false;
}

void LogGatewayAnswer(const wchar_t *tag, size_t size, long status)
{
   ovlog_debug_tag(tag, 4, L"%d bytes received", static_cast<int>(size));
   ovlog_debug_tag(tag, 4, L"Response code %03d", static_cast<int>(status));
}

void LogGatewayDriverLoaded(const wchar_t *tag)
{
   ovlog_debug_tag(tag, 1, L"Driver loaded");
   const curl_version_info_data *version = curl_version_info(CURLVERSION_NOW);
   ovlog_debug_tag(tag, 3, L"cURL version: %hs", version->version);
   std::string protocols;
   for (const char *const *p = version->protocols; *p != nullptr; p++)
      protocols.append(*p).append(" ");
   ovlog_debug_tag(tag, 3, L"cURL supported protocols: %hs", protocols.c_str());
}

const char *AnswerText(ByteStream *response)
{
   response->writeByte(0);
   return reinterpret_cast<const char *>(response->buffer());
}
