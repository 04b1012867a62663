// The webhook notification driver: one HTTP request per message, its body made from a
// template file and its URL from a text, both with the message's recipient, subject and
// text as macros; which statuses (and which value of the JSON answer) mean success or a
// later retry is configured.
//
// Read-only after construction; the server calls send one message at a time.
#pragma once

#include <ovarray.h>
#include <ovbytestream.h>
#include <ovsrv-nc.h>

#include <curl/curl.h>
#include <jansson.h>

#include <string>

#define WEBHOOK_DEBUG_TAG L"ncd.webhook"

class Config;

class WebhookDriver : public NCDriver
{
   char m_url[1024];
   char m_method[8];
   wchar_t m_templateFile[260];
   curl_slist *m_headers;
   uint32_t m_timeout;
   bool m_verifyPeer;
   bool m_urlHasMacros;
   IntegerArray<int> m_successCodes;
   IntegerArray<int> m_retryCodes;
   char m_successJsonPath[1024];
   char m_successValue[1024];

   WebhookDriver();
   bool configure(Config *config);
   void loadCodeList(Config *config, const wchar_t *path, IntegerArray<int> *codes, const int *defaults);
   void buildHeaders(Config *config, const wchar_t *contentType);
   int checkJsonAnswer(ByteStream *response);

 public:
   ~WebhookDriver() override;

   static WebhookDriver *create(Config *config);

   int send(const NCMessage &message) override;
   bool checkHealth() override { return true; }
};

// The text with "${recipient}", "${subject}" and "${body}" replaced by the
// values given (a null value leaves its macro as written); other macros and
// an unclosed "${" stay as they are.
std::string ExpandMacros(const char *text, const char *recipient, const char *subject, const char *body);

// Decimal numbers separated by commas, blanks and tabs around each, one
// trailing comma allowed; false, with the list empty, for anything else or
// no number at all.
bool ParseHttpCodeList(const char *text, IntegerArray<int> *codes);

// A JSON value compared with the configured success value: a string as it
// stands, numbers and true, false and null as JSON writes them; objects,
// arrays and a missing value as empty text.
std::string JsonValueAsText(json_t *value);
