// The Twilio driver: each message sent as an SMS, or spoken in a voice call, through the
// Twilio REST API with the account's basic authentication; "sent" and "queued" mean
// accepted.
#include "ncd-sms-gateway.h"

#include <ovconfig.h>
#include <ovlog.h>
#include <ovsecret.h>

#include <cstdio>
#include <cstring>

#define TWILIO_DEBUG_TAG L"ncd.twilio"

namespace
{
const char *const TWILIO_API_BASE = "https://api.twilio.com";
constexpr uint32_t USE_TTS = 1;
constexpr uint32_t VERIFY_PEER = 2;
constexpr size_t MAX_BODY_SIZE = 8191;

const NCConfigurationTemplate s_template = {false, true};

// The text as XML character data or attribute value.
std::string EscapeXml(const char *text)
{
   std::string out;
   for (const char *p = text; *p != 0; p++)
   {
      switch (*p)
      {
         case '"': out += "&quot;"; break;
         case '&': out += "&amp;"; break;
         case '\'': out += "&apos;"; break;
         case '<': out += "&lt;"; break;
         case '>': out += "&gt;"; break;
         default:
            if (static_cast<unsigned char>(*p) < 32)
            {
               char entity[8];
               snprintf(entity, sizeof(entity), "&#x%02X;", static_cast<unsigned char>(*p));
               out += entity;
            }
            else
            {
               out += *p;
            }
      }
   }
   return out;
}

std::string VoiceDocument(const char *voice, const char *text)
{
   std::string say = EscapeXml(text);
   if (*voice != 0)
      return "<Response><Say voice=\"" + EscapeXml(voice) + "\">" + say + "</Say></Response>";
   return "<Response><Say>" + say + "</Say></Response>";
}

// "status" as text, whether the service gave a string or a number.
std::string StatusText(json_t *answer)
{
   json_t *status = json_object_get(answer, "status");
   if (json_is_string(status))
      return std::string(json_string_value(status)).substr(0, 63);
   if (json_is_integer(status))
      return std::to_string(json_integer_value(status));
   return std::string();
}

int JudgeAnswer(ByteStream *response)
{
   ovlog_debug_tag(TWILIO_DEBUG_TAG, 7, L"Got %d bytes", static_cast<int>(response->size()));
   if (response->size() == 0)
   {
      ovlog_debug_tag(TWILIO_DEBUG_TAG, 4, L"Empty response from API server");
      return -1;
   }
   const char *text = AnswerText(response);
   ovlog_debug_tag(TWILIO_DEBUG_TAG, 8, L"Full API server response: %hs", text);
   json_t *answer = json_loads(text, 0, nullptr);
   if (answer == nullptr)
   {
      ovlog_debug_tag(TWILIO_DEBUG_TAG, 4, L"Cannot parse API server response");
      return -1;
   }
   std::string status = StatusText(answer);
   int result = 0;
   if (status == "sent" || status == "queued")
   {
      ovlog_debug_tag(TWILIO_DEBUG_TAG, 6, L"API server responded with success");
   }
   else
   {
      json_t *message = json_object_get(answer, "message");
      if (!json_is_string(message))
         message = json_object_get(answer, "error_message");
      ovlog_debug_tag(TWILIO_DEBUG_TAG, 4, L"API server responsed with error (status=%hs message=\"%hs\")", status.c_str(),
                      json_is_string(message) ? json_string_value(message) : "(null)");
      result = -1;
   }
   json_decref(answer);
   return result;
}

class TwilioDriver : public NCDriver
{
   char m_callerId[128];
   char m_sid[128];
   char m_token[128];
   char m_voice[128];
   uint32_t m_flags;

 public:
   TwilioDriver()
   {
      m_callerId[0] = 0;
      m_sid[0] = 0;
      m_token[0] = 0;
      m_voice[0] = 0;
      m_flags = VERIFY_PEER;
   }
   bool configure(Config *config);
   int send(const NCMessage &message) override;
   bool checkHealth() override { return true; }
};

bool TwilioDriver::configure(Config *config)
{
   OV_CFG_TEMPLATE rows[] = {{L"CallerId", CT_UTF8_STRING, sizeof(m_callerId), 0, m_callerId, nullptr},
                             {L"SID", CT_UTF8_STRING, sizeof(m_sid), 0, m_sid, nullptr},
                             {L"Token", CT_UTF8_STRING, sizeof(m_token), 0, m_token, nullptr},
                             {L"Voice", CT_UTF8_STRING, sizeof(m_voice), 0, m_voice, nullptr},
                             {L"UseTTS", CT_BOOLEAN_FLAG_32, USE_TTS, 0, &m_flags, nullptr},
                             {L"verifyPeer", CT_BOOLEAN_FLAG_32, VERIFY_PEER, 0, &m_flags, nullptr},
                             {L"", CT_END_OF_LIST, 0, 0, nullptr, nullptr}};
   if (!config->parseTemplate(L"Twilio", rows))
   {
      ovlog_write_tag(OVLOG_ERROR, TWILIO_DEBUG_TAG, L"Error parsing driver configuration");
      return false;
   }
   if (m_sid[0] == 0 || m_token[0] == 0 || m_callerId[0] == 0)
   {
      ovlog_write_tag(OVLOG_ERROR, TWILIO_DEBUG_TAG, L"Missing mandatory driver configuration parameters");
      return false;
   }
   DecryptPasswordA(m_sid, m_token, m_token, sizeof(m_token));
   ovlog_write_tag(OVLOG_INFO, TWILIO_DEBUG_TAG, L"Twilio driver instantiated");
   return true;
}

int TwilioDriver::send(const NCMessage &message)
{
   auto [recipient, text] = ReadGatewayMessage(message, TWILIO_DEBUG_TAG, nullptr);
   ByteStream response(HTTP_RESPONSE_INITIAL_SIZE);
   CURL *handle = CreateGatewayHandle(TWILIO_DEBUG_TAG, &response);
   if (handle == nullptr)
      return -1;
   bool voiceCall = (m_flags & USE_TTS) != 0;
   std::string userAgent = DriverUserAgent("Twilio");
   curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, (m_flags & VERIFY_PEER) ? 1L : 0L);
   curl_easy_setopt(handle, CURLOPT_USERAGENT, userAgent.c_str());
   curl_easy_setopt(handle, CURLOPT_USERNAME, m_sid);
   curl_easy_setopt(handle, CURLOPT_PASSWORD, m_token);
   std::string body = "From=" + EscapeUrlValue(handle, m_callerId) + "&To=" + EscapeUrlValue(handle, recipient) +
                      (voiceCall ? "&Twiml=" + EscapeUrlValue(handle, VoiceDocument(m_voice, text).c_str()) : "&Body=" + EscapeUrlValue(handle, text));
   if (body.size() > MAX_BODY_SIZE)
      body.resize(MAX_BODY_SIZE);
   curl_easy_setopt(handle, CURLOPT_POSTFIELDS, body.c_str());
   std::string url = std::string(TWILIO_API_BASE) + "/2010-04-01/Accounts/" + EscapeUrlValue(handle, m_sid) +
                     (voiceCall ? "/Calls.json" : "/Messages.json");
   long status;
   if (!PerformGatewayRequest(handle, url, {TWILIO_DEBUG_TAG, 7, {}, false, true}, &status))
      return -1;
   return JudgeAnswer(&response);
}

NCDriver *CreateTwilioDriver(Config *config)
{
   auto driver = new TwilioDriver();
   if (driver->configure(config))
      return driver;
   delete driver;
   return nullptr;
}
} // namespace

NCD_DEFINE_HTTP_LIBRARY("Twilio", TWILIO_DEBUG_TAG, &s_template, CreateTwilioDriver)
