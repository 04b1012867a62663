// The Google Chat driver: each message posted as {"text": ...} to the incoming-webhook URL of
// a room, the recipient naming a configured room or giving the URL itself.
#include "ncd-http.h"

#include <ovjson.h>
#include <ovlog.h>
#include <ovsrv-nc.h>

#include <string>

#define GOOGLECHAT_DEBUG_TAG L"ncd.googlechat"

namespace
{
const NCConfigurationTemplate s_template = {true, true};

std::string JsonEscapedText(const char *text)
{
   char *escaped = EscapeStringForJSONUtf8(text);
   std::string out(escaped);
   MemFree(escaped);
   return out;
}

class GoogleChatDriver : public NCDriver
{
   std::map<std::string, std::string> m_rooms;

 public:
   explicit GoogleChatDriver(Config *config)
       : m_rooms(ReadTargetMap(config, L"/Rooms", GOOGLECHAT_DEBUG_TAG, L"Added room mapping %ls = %ls"))
   {
      ovlog_write_tag(OVLOG_INFO, GOOGLECHAT_DEBUG_TAG, L"Google Chat driver instantiated");
   }

   int send(const NCMessage &message) override;
   bool checkHealth() override { return true; }
};

int GoogleChatDriver::send(const NCMessage &message)
{
   const char *recipient = (message.recipient != nullptr) ? message.recipient : "";
   auto room = m_rooms.find(recipient);
   std::string url = (room != m_rooms.end()) ? room->second : recipient;
   ByteStream response(HTTP_RESPONSE_INITIAL_SIZE);
   CURL *handle = CreateHttpHandle("https", 10, &response);
   if (handle == nullptr)
   {
      ovlog_debug_tag(GOOGLECHAT_DEBUG_TAG, 4, L"Call to curl_easy_init() failed");
      return -1;
   }
   curl_easy_setopt(handle, CURLOPT_USERAGENT, DriverUserAgent("Google Chat").c_str());

   std::string subject = JsonEscapedText(message.subject);
   std::string body = JsonEscapedText(message.body);
   std::string request = "{ \"text\":\"" + subject + ((!subject.empty() && !body.empty()) ? "\\n\\n" : "") + body + "\" }";
   ovlog_debug_tag(GOOGLECHAT_DEBUG_TAG, 7, L"Prepared request: %hs", request.c_str());
   curl_easy_setopt(handle, CURLOPT_POSTFIELDS, request.c_str());
   curl_slist *headers = AppendJsonContentType(nullptr);
   curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers);

   long status;
   int result = -1;
   if (SendRequest(handle, url.c_str(), GOOGLECHAT_DEBUG_TAG, 5, L"Call to curl_easy_perform() failed (%d: %hs)", &status))
   {
      if (status == 200)
      {
         ovlog_debug_tag(GOOGLECHAT_DEBUG_TAG, 6, L"Webhook responded with success");
         result = 0;
      }
      else
      {
         ovlog_debug_tag(GOOGLECHAT_DEBUG_TAG, 5, L"Error response from webhook: HTTP response code is %d", static_cast<int>(status));
         result = (status == 429 || status == 502 || status == 504) ? 10 : -1;
      }
   }
   curl_slist_free_all(headers);
   return result;
}
NCDriver *CreateGoogleChatDriver(Config *config)
{
   return new GoogleChatDriver(config);
}
} // namespace

NCD_DEFINE_HTTP_LIBRARY("GoogleChat", GOOGLECHAT_DEBUG_TAG, &s_template, CreateGoogleChatDriver)
