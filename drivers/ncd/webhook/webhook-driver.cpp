// The webhook driver made from its channel's configuration: required settings checked, the
// code lists and the request headers prepared once.
#include "webhook-driver.h"

#include <ovconfig.h>
#include <ovlog.h>
#include <ovunicode.h>

#include <cctype>
#include <cstring>
#include <unistd.h>

namespace
{
const int DEFAULT_SUCCESS_CODES[] = {200, 201, 202, 204, 0};
const int DEFAULT_RETRY_CODES[] = {429, 502, 503, 504, 0};

std::string Utf8(const wchar_t *text)
{
   char *utf8 = UTF8StringFromWideString(text);
   std::string out(utf8);
   MemFree(utf8);
   return out;
}
} // namespace

WebhookDriver::WebhookDriver() : m_headers(nullptr), m_timeout(10), m_verifyPeer(true), m_urlHasMacros(false)
{
   m_url[0] = 0;
   strcpy(m_method, "POST");
   m_templateFile[0] = 0;
   m_successJsonPath[0] = 0;
   m_successValue[0] = 0;
}

WebhookDriver::~WebhookDriver()
{
   curl_slist_free_all(m_headers);
}

WebhookDriver *WebhookDriver::create(Config *config)
{
   auto driver = new WebhookDriver();
   if (!driver->configure(config))
   {
      delete driver;
      return nullptr;
   }
   return driver;
}

void WebhookDriver::loadCodeList(Config *config, const wchar_t *path, IntegerArray<int> *codes, const int *defaults)
{
   const wchar_t *value = config->getValue(path);
   if (value != nullptr && *value != 0)
   {
      if (ParseHttpCodeList(Utf8(value).c_str(), codes))
         return;
      ovlog_write_tag(OVLOG_WARNING, WEBHOOK_DEBUG_TAG, L"Malformed HTTP code list \"%ls\" for %ls, falling back to defaults", value, path);
   }
   codes->clear();
   for (const int *code = defaults; *code != 0; code++)
      codes->add(*code);
}

void WebhookDriver::buildHeaders(Config *config, const wchar_t *contentType)
{
   m_headers = curl_slist_append(m_headers, ("Content-Type: " + Utf8(contentType)).c_str());
   auto entries = config->getSubEntries(L"/Headers", L"*");
   for (int i = 0; entries != nullptr && i < entries->size(); i++)
   {
      const ConfigEntry *entry = entries->get(i);
      const wchar_t *value = (entry->getValueCount() > 0) ? entry->getValue(entry->getValueCount() - 1) : L"";
      m_headers = curl_slist_append(m_headers, (Utf8(entry->getName()) + ": " + Utf8(value)).c_str());
      ovlog_debug_tag(WEBHOOK_DEBUG_TAG, 5, L"Added header %ls", entry->getName());
   }
}

bool WebhookDriver::configure(Config *config)
{
   ovlog_debug_tag(WEBHOOK_DEBUG_TAG, 5, L"Creating new webhook driver instance");
   wchar_t contentType[256] = L"application/json";
   int32_t timeout = 10;
   OV_CFG_TEMPLATE rows[] = {{L"ContentType", CT_STRING, 256, 0, contentType, nullptr},
                             {L"Method", CT_UTF8_STRING, sizeof(m_method), 0, m_method, nullptr},
                             {L"SuccessJsonPath", CT_UTF8_STRING, sizeof(m_successJsonPath), 0, m_successJsonPath, nullptr},
                             {L"SuccessValue", CT_UTF8_STRING, sizeof(m_successValue), 0, m_successValue, nullptr},
                             {L"TemplateFile", CT_STRING, 260, 0, m_templateFile, nullptr},
                             {L"Timeout", CT_LONG, 0, 0, &timeout, nullptr},
                             {L"URL", CT_UTF8_STRING, sizeof(m_url), 0, m_url, nullptr},
                             {L"VerifyPeer", CT_BOOLEAN, 0, 0, &m_verifyPeer, nullptr},
                             {L"", CT_END_OF_LIST, 0, 0, nullptr, nullptr}};
   if (!config->parseTemplate(L"Webhook", rows))
   {
      ovlog_write_tag(OVLOG_ERROR, WEBHOOK_DEBUG_TAG, L"Error parsing driver configuration");
      return false;
   }
   if (m_url[0] == 0)
   {
      ovlog_write_tag(OVLOG_ERROR, WEBHOOK_DEBUG_TAG, L"Required configuration parameter URL is missing");
      return false;
   }
   m_urlHasMacros = (strstr(m_url, "${") != nullptr);
   if (m_templateFile[0] == 0)
   {
      ovlog_write_tag(OVLOG_ERROR, WEBHOOK_DEBUG_TAG, L"Required configuration parameter TemplateFile is missing");
      return false;
   }
   for (char *c = m_method; *c != 0; c++)
      *c = static_cast<char>(toupper(static_cast<unsigned char>(*c)));
   if (strcmp(m_method, "POST") != 0 && strcmp(m_method, "PUT") != 0 && strcmp(m_method, "PATCH") != 0)
   {
      ovlog_write_tag(OVLOG_ERROR, WEBHOOK_DEBUG_TAG, L"Unsupported HTTP method \"%hs\" (must be POST, PUT, or PATCH)", m_method);
      return false;
   }
   if (access(Utf8(m_templateFile).c_str(), R_OK) != 0)
   {
      ovlog_write_tag(OVLOG_ERROR, WEBHOOK_DEBUG_TAG, L"Template file \"%ls\" is not readable", m_templateFile);
      return false;
   }
   if (m_successJsonPath[0] != 0 && m_successValue[0] == 0)
   {
      ovlog_write_tag(OVLOG_ERROR, WEBHOOK_DEBUG_TAG, L"SuccessValue must be set when SuccessJsonPath is configured");
      return false;
   }
   if (timeout < 1 || timeout > 300)
   {
      ovlog_write_tag(OVLOG_WARNING, WEBHOOK_DEBUG_TAG, L"Configured timeout %u is out of range (1-300s), using default of 10s",
                      static_cast<uint32_t>(timeout));
      timeout = 10;
   }
   m_timeout = static_cast<uint32_t>(timeout);
   loadCodeList(config, L"/Webhook/SuccessHttpCodes", &m_successCodes, DEFAULT_SUCCESS_CODES);
   loadCodeList(config, L"/Webhook/RetryHttpCodes", &m_retryCodes, DEFAULT_RETRY_CODES);
   buildHeaders(config, contentType);
   if (!m_verifyPeer)
      ovlog_write_tag(OVLOG_WARNING, WEBHOOK_DEBUG_TAG, L"Server certificate verification is turned off (VerifyPeer = false)");
   ovlog_debug_tag(WEBHOOK_DEBUG_TAG, 5,
                   L"Configuration: method=%hs, contentType=%ls, timeout=%u, verifyPeer=%hs, successCodes=%d, retryCodes=%d, jsonPath=%hs",
                   m_method, contentType, m_timeout, m_verifyPeer ? "yes" : "no", m_successCodes.size(), m_retryCodes.size(),
                   (m_successJsonPath[0] != 0) ? m_successJsonPath : "(none)");
   ovlog_write_tag(OVLOG_INFO, WEBHOOK_DEBUG_TAG, L"Webhook driver instantiated");
   return true;
}
