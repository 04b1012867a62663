// Delivery over InfluxDB's HTTP write APIs. The handle, and with it the
// connection, survives failed transfers; the answer decides whether the
// text is offered again (the server may take it later) or dropped (it
// never will), so neither a refused line stalls the sender nor a server
// fault loses the buffer silently.
#include "influxdb-sender.h"

#include <ovconfig.h>
#include <ovlog.h>
#include <ovpdsd-http.h>
#include <ovpdsd-item-texts.h>
#include <ovsecret.h>

#include <curl/curl.h>

#include <algorithm>
#include <cstring>

#define DEBUG_TAG L"pdsdrv.influxdb"

APISender::APISender(const Config &config, const SenderTiming &timing) : InfluxDBSender(config, 8086, UINT32_MAX, timing) {}

APISender::~APISender()
{
   stop();
   if (m_curl != nullptr)
      curl_easy_cleanup(m_curl);
}

std::string APISender::queryValue(const std::wstring &text)
{
   std::string utf8 = StorageUtf8(text.c_str());
   char *escaped = curl_easy_escape(nullptr, utf8.c_str(), static_cast<int>(utf8.size()));
   std::string result = (escaped != nullptr) ? escaped : "";
   curl_free(escaped);
   return result;
}

std::string APISender::baseURL() const
{
   return "http://" + StorageUtf8(m_hostName.c_str()) + ":" + std::to_string(m_port);
}

bool APISender::createHandle()
{
   if (!mayConnect())
      return false;
   std::string url, loggedUrl;
   buildURL(&url, &loggedUrl);
   m_curl = CreatePostHandle(DEBUG_TAG, url.c_str(), m_timing.transferTimeout, "Orvane InfluxDB Driver/" PDSD_DRIVER_VERSION);
   if (m_curl == nullptr)
      return false;
   addCredentials(m_curl);
   ovlog_debug_tag(DEBUG_TAG, 4, L"New cURL handle created for URL %hs", loggedUrl.c_str());
   return true;
}

static DeliveryResult ResultOfStatus(long status, uint32_t lines)
{
   if ((status >= 200) && (status <= 299))
      return DeliveryResult::DELIVERED;
   if ((status == 503) || (status == 429))
      return DeliveryResult::RETRY;
   if ((status >= 500) || (status == 401) || (status == 403))
   {
      ovlog_write_tag(OVLOG_ERROR, DEBUG_TAG, L"InfluxDB server answered HTTP %03ld, data will be sent again", status);
      return DeliveryResult::RETRY;
   }
   ovlog_write_tag(OVLOG_WARNING, DEBUG_TAG, L"InfluxDB server refused data with HTTP %03ld, %u lines dropped", status, lines);
   return DeliveryResult::REJECTED;
}

DeliveryResult APISender::send(const char *text, size_t size)
{
   if ((m_curl == nullptr) && !createHandle())
      return DeliveryResult::RETRY;

   curl_slist *headers = nullptr;
   addHeaders(&headers);
   headers = curl_slist_append(headers, "Content-Type: text/plain; charset=utf-8");
   curl_easy_setopt(m_curl, CURLOPT_HTTPHEADER, headers);
   ovlog_debug_tag(DEBUG_TAG, 9, L"Sending data: %hs", text);
   long status = 0;
   bool transferred = PostOnHandle(DEBUG_TAG, m_curl, text, size, &status);
   curl_easy_setopt(m_curl, CURLOPT_HTTPHEADER, nullptr);
   curl_slist_free_all(headers);
   if (!transferred)
      return DeliveryResult::RETRY;
   uint32_t lines = 0;
   for (size_t i = 0; i < size; i++)
      lines += (text[i] == '\n') ? 1 : 0;
   return ResultOfStatus(status, lines);
}

APIv1Sender::APIv1Sender(const Config &config, const SenderTiming &timing) : APISender(config, timing)
{
   m_database = config.getValue(L"/InfluxDB/Database", L"orvane");
   m_user = config.getValue(L"/InfluxDB/User", L"");
   m_password = config.getValue(L"/InfluxDB/Password", L"");
}

APIv1Sender::~APIv1Sender()
{
   stop();
}

void APIv1Sender::buildURL(std::string *url, std::string *loggedUrl)
{
   *url = baseURL() + "/write?precision=ns&db=" + queryValue(m_database);
   *loggedUrl = *url;
}

// InfluxDB 1.x takes credentials as "u" and "p" or by basic authentication,
// never as "user" and "password": the header both authenticates and keeps
// the password out of the URL.
void APIv1Sender::addCredentials(CURL *curl)
{
   if (m_user.empty())
      return;
   wchar_t password[256];
   DecryptPasswordW(m_user.c_str(), m_password.c_str(), password, 256);
   std::string user = StorageUtf8(m_user.c_str()), secret = StorageUtf8(password);
   memset(password, 0, sizeof(password));
   curl_easy_setopt(curl, CURLOPT_HTTPAUTH, CURLAUTH_BASIC);
   curl_easy_setopt(curl, CURLOPT_USERNAME, user.c_str());
   curl_easy_setopt(curl, CURLOPT_PASSWORD, secret.c_str());
   std::fill(secret.begin(), secret.end(), '\0');
}

APIv2Sender::APIv2Sender(const Config &config, const SenderTiming &timing) : APISender(config, timing)
{
   m_organization = config.getValue(L"/InfluxDB/Organization", L"");
   m_bucket = config.getValue(L"/InfluxDB/Bucket", L"");
   m_token = StorageUtf8(config.getValue(L"/InfluxDB/Token", L""));
}

APIv2Sender::~APIv2Sender()
{
   stop();
}

void APIv2Sender::buildURL(std::string *url, std::string *loggedUrl)
{
   *url = baseURL() + "/api/v2/write?precision=ns";
   if (!m_organization.empty())
      url->append("&org=").append(queryValue(m_organization));
   if (!m_bucket.empty())
      url->append("&bucket=").append(queryValue(m_bucket));
   *loggedUrl = *url;
}

void APIv2Sender::addHeaders(curl_slist **headers)
{
   // A line break would end the header and start one of the token's making.
   if (m_token.empty() || (m_token.find_first_of("\r\n") != std::string::npos))
      return;
   std::string header = "Authorization: Token " + m_token.substr(0, 1000);
   *headers = curl_slist_append(*headers, header.c_str());
}
