// The Nexmo driver: each message sent through the Nexmo SMS REST API; every part of the
// message must come back with status 0.
#include "ncd-sms-gateway.h"

#include <ovconfig.h>
#include <ovlog.h>
#include <ovsecret.h>

#include <cstdlib>
#include <cstring>

#define NEXMO_DEBUG_TAG L"ncd.nexmo"

namespace
{
const char *const NEXMO_API_BASE = "https://rest.nexmo.com";

// The status of one part; false, with the reason logged, when the part is malformed.
bool PartStatus(json_t *part, int index, long *status)
{
   if (!json_is_object(part))
   {
      ovlog_debug_tag(NEXMO_DEBUG_TAG, 4, L"Invalid response (\"messages\"[%d] is invalid)", index);
      return false;
   }
   json_t *value = json_object_get(part, "status");
   if (!json_is_string(value))
   {
      ovlog_debug_tag(NEXMO_DEBUG_TAG, 4, L"Invalid response (\"status\" is missing or invalid for \"messages\"[%d])", index);
      return false;
   }
   const char *text = json_string_value(value);
   char *end;
   *status = strtol(text, &end, 10);
   if (*text == 0 || *end != 0)
   {
      ovlog_debug_tag(NEXMO_DEBUG_TAG, 4, L"Invalid response (\"status\" is not an integer for \"messages\"[%d])", index);
      return false;
   }
   return true;
}

int JudgeMessages(json_t *answer)
{
   json_t *messages = json_object_get(answer, "messages");
   if (messages == nullptr)
   {
      ovlog_debug_tag(NEXMO_DEBUG_TAG, 4, L"Invalid response (missing \"messages\" part)");
      return -1;
   }
   if (!json_is_array(messages) || json_array_size(messages) == 0)
   {
      ovlog_debug_tag(NEXMO_DEBUG_TAG, 4, L"Invalid response (\"messages\" is empty or not an array)");
      return -1;
   }
   for (size_t i = 0; i < json_array_size(messages); i++)
   {
      long status;
      if (!PartStatus(json_array_get(messages, i), static_cast<int>(i), &status))
         return -1;
      if (status != 0)
      {
         ovlog_debug_tag(NEXMO_DEBUG_TAG, 4, L"message sending error (status code %d for part %d)", static_cast<int>(status), static_cast<int>(i));
         return -1;
      }
   }
   return 0;
}

class NexmoDriver : public NCDriver
{
   char m_apiKey[128];
   char m_apiSecret[128];
   char m_from[128];

 public:
   explicit NexmoDriver(Config *config)
   {
      strcpy(m_apiKey, "qzx");
      strcpy(m_apiSecret, "quimby");
      strcpy(m_from, "Orvane");
      OV_CFG_TEMPLATE rows[] = {{L"apiKey", CT_MB_STRING, sizeof(m_apiKey), 0, m_apiKey, nullptr},
                                {L"apiSecret", CT_MB_STRING, sizeof(m_apiSecret), 0, m_apiSecret, nullptr},
                                {L"from", CT_MB_STRING, sizeof(m_from), 0, m_from, nullptr},
                                {L"", CT_END_OF_LIST, 0, 0, nullptr, nullptr}};
      config->parseTemplate(L"Nexmo", rows);
      DecryptPasswordA(m_apiKey, m_apiSecret, m_apiSecret, sizeof(m_apiSecret));
      LogGatewayDriverLoaded(NEXMO_DEBUG_TAG);
   }

   int send(const NCMessage &message) override;
   bool checkHealth() override { return true; }
};

int NexmoDriver::send(const NCMessage &message)
{
   auto [recipient, text] = ReadGatewayMessage(message, NEXMO_DEBUG_TAG, L"phone=\"%hs\", text=\"%hs\"");
   ByteStream response(HTTP_RESPONSE_INITIAL_SIZE);
   CURL *handle = CreateGatewayHandle(NEXMO_DEBUG_TAG, &response);
   if (handle == nullptr)
      return -1;
   curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
   std::string url = std::string(NEXMO_API_BASE) + "/sms/json?api_key=" + EscapeUrlValue(handle, m_apiKey) +
                     "&api_secret=" + EscapeUrlValue(handle, m_apiSecret) + "&to=" + EscapeUrlValue(handle, recipient) +
                     "&from=" + EscapeUrlValue(handle, m_from) + "&text=" + EscapeUrlValue(handle, text);
   long status;
   if (!PerformGatewayRequest(handle, url, {NEXMO_DEBUG_TAG, 7, {"api_key", "api_secret"}, false, true}, &status))
      return -1;
   LogGatewayAnswer(NEXMO_DEBUG_TAG, response.size(), status);
   if (status != 200)
      return -1;
   json_t *answer = json_loads(AnswerText(&response), 0, nullptr);
   if (answer == nullptr)
   {
      ovlog_debug_tag(NEXMO_DEBUG_TAG, 4, L"Cannot parse response JSON");
      return -1;
   }
   int result = JudgeMessages(answer);
   json_decref(answer);
   return result;
}

NCDriver *CreateNexmoDriver(Config *config)
{
   return new NexmoDriver(config);
}
} // namespace

NCD_DEFINE_HTTP_LIBRARY("Nexmo", NEXMO_DEBUG_TAG, nullptr, CreateNexmoDriver)
