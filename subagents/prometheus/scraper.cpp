// Scrape targets: one thread per configured endpoint fetches the exposition
// text, pushes the mapped samples and keeps the samples for the metrics.
#include "prometheus.h"

#include <ovversion.h>
#include <ovcurl.h>
#include <ovconfig.h>
#include <ovlog.h>
#include <ovsecret.h>
#include <ovtext.h>
#include <ovtime.h>
#include <ovunicode.h>

#include <curl/curl.h>

#include <chrono>

namespace
{
std::vector<std::unique_ptr<ScrapeTarget>> s_targets;

const size_t MAX_RESPONSE_SIZE = 67108864; // 64 MiB

std::string Utf8Of(const wchar_t *text, size_t maxBytes)
{
   char *utf8 = UTF8StringFromWideString(text != nullptr ? text : L"");
   std::string result(utf8);
   MemFree(utf8);
   if (result.size() > maxBytes)
      result.resize(maxBytes);
   return result;
}

struct ResponseBody
{
   std::string data;
   bool overLimit = false;
};

size_t CollectBody(char *data, size_t size, size_t count, void *context)
{
   auto *body = static_cast<ResponseBody *>(context);
   size_t bytes = size * count;
   if (body->data.size() + bytes > MAX_RESPONSE_SIZE)
   {
      body->overLimit = true;
      return 0;
   }
   body->data.append(data, bytes);
   return bytes;
}

int64_t NowSeconds()
{
   return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

int64_t NowMs()
{
   return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
} // namespace

ScrapeTarget::ScrapeTarget(const wchar_t *name, const ConfigEntry &block) : m_name(name)
{
   m_url = Utf8Of(block.getSubEntryValue(L"URL", 0, L""), 1023);
   uint32_t interval = block.getSubEntryValueAsUInt(L"ScrapeInterval", 0, 60);
   uint32_t timeout = block.getSubEntryValueAsUInt(L"Timeout", 0, 10);
   m_interval = ((interval != 0) ? interval : 1) * 1000;
   m_timeout = ((timeout != 0) ? timeout : 1) * 1000;
   const wchar_t *login = block.getSubEntryValue(L"Login", 0, L"");
   m_login = Utf8Of(login, 127);
   if (!m_login.empty())
   {
      wchar_t password[256];
      if (DecryptPasswordW(login, block.getSubEntryValue(L"Password", 0, L""), password, 256))
         m_password = Utf8Of(password, 255);
   }
   m_bearerToken = Utf8Of(block.getSubEntryValue(L"BearerToken", 0, L""), SIZE_MAX);
   m_verifyCertificate = block.getSubEntryValueAsBoolean(L"VerifyCertificate", 0, true);
   m_verifyHost = block.getSubEntryValueAsBoolean(L"VerifyHost", 0, true);
   m_caCertificate = Utf8Of(block.getSubEntryValue(L"CACertificate", 0, L""), 1023);
}

bool ScrapeTarget::fetch(std::string *body)
{
   CURL *curl = curl_easy_init();
   if (curl == nullptr)
   {
      ovlog_debug_tag(PROMETHEUS_DEBUG_TAG, 5, L"%ls: call to curl_easy_init() failed", m_name.cstr());
      return false;
   }
   char errorText[CURL_ERROR_SIZE] = "";
   ResponseBody response;
   response.data.reserve(32768);
   curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
   curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
   curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(m_timeout));
   curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
   curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
   curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 8L);
   curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
   curl_easy_setopt(curl, CURLOPT_USERAGENT, "Orvane Agent/" ORVANE_VERSION_STRING_A);
   curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, m_verifyCertificate ? 1L : 0L);
   curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, m_verifyHost ? 2L : 0L);
   // An empty setting keeps the platform's trust store.
   if (!m_caCertificate.empty())
      curl_easy_setopt(curl, CURLOPT_CAINFO, m_caCertificate.c_str());
   curl_slist *headers = curl_slist_append(nullptr, "Accept: application/openmetrics-text; version=1.0.0; q=0.5, text/plain; version=0.0.4");
   curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
   if (!m_bearerToken.empty())
   {
      curl_easy_setopt(curl, CURLOPT_HTTPAUTH, CURLAUTH_BEARER);
      curl_easy_setopt(curl, CURLOPT_XOAUTH2_BEARER, m_bearerToken.c_str());
   }
   else if (!m_login.empty())
   {
      curl_easy_setopt(curl, CURLOPT_HTTPAUTH, CURLAUTH_BASIC);
      curl_easy_setopt(curl, CURLOPT_USERNAME, m_login.c_str());
      curl_easy_setopt(curl, CURLOPT_PASSWORD, m_password.c_str());
   }
   curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, CollectBody);
   curl_easy_setopt(curl, CURLOPT_WRITEDATA, &response);

   bool success = false;
   if (curl_easy_setopt(curl, CURLOPT_URL, m_url.c_str()) != CURLE_OK)
   {
      ovlog_debug_tag(PROMETHEUS_DEBUG_TAG, 5, L"%ls: call to curl_easy_setopt(CURLOPT_URL) failed", m_name.cstr());
   }
   else if (curl_easy_perform(curl) != CURLE_OK)
   {
      if (response.overLimit)
         ovlog_debug_tag(PROMETHEUS_DEBUG_TAG, 5, L"%ls: response size exceeds limit of %d MB", m_name.cstr(), 64);
      else
         ovlog_debug_tag(PROMETHEUS_DEBUG_TAG, 5, L"%ls: call to curl_easy_perform() failed (%hs)", m_name.cstr(), errorText);
   }
   else
   {
      long status = 0;
      curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
      if (status >= 200 && status <= 299)
      {
         *body = std::move(response.data);
         success = true;
      }
      else
      {
         ovlog_debug_tag(PROMETHEUS_DEBUG_TAG, 5, L"%ls: HTTP response code %03ld", m_name.cstr(), status);
      }
   }
   curl_slist_free_all(headers);
   curl_easy_cleanup(curl);
   return success;
}

bool ScrapeTarget::scrape()
{
   std::string body;
   bool success = fetch(&body);
   if (success)
   {
      auto samples = std::make_shared<std::vector<MetricSample>>(ParseExpositionFormat(body.c_str()));
      ovlog_debug_tag(PROMETHEUS_DEBUG_TAG, 6, L"%ls: scrape completed (%d samples)", m_name.cstr(), static_cast<int>(samples->size()));
      if (HasMetricMappings())
         for (const MetricSample &sample : *samples)
            PushMappedMetric(sample.name.c_str(), sample.value, [&sample](const char *name) { return sample.label(name); });
      m_mutex.lock();
      m_samples = std::move(samples);
      m_mutex.unlock();
   }
   m_mutex.lock();
   m_lastScrapeTime = NowSeconds();
   m_lastScrapeStatus = success;
   m_mutex.unlock();
   return success;
}

void ScrapeTarget::run()
{
   ovlog_debug_tag(PROMETHEUS_DEBUG_TAG, 3, L"Scraper thread for target %ls started (URL=%hs, interval=%u sec)", m_name.cstr(),
                   m_url.c_str(), m_interval / 1000);
   while (true)
   {
      int64_t start = NowMs();
      scrape();
      int64_t elapsed = NowMs() - start;
      uint32_t pause = (elapsed < m_interval) ? static_cast<uint32_t>(m_interval - elapsed) : 1000;
      if (m_stop.wait(pause))
         break;
   }
   ovlog_debug_tag(PROMETHEUS_DEBUG_TAG, 3, L"Scraper thread for target %ls stopped", m_name.cstr());
}

void ScrapeTarget::start()
{
   m_thread = ThreadCreateEx([this] { run(); });
}

void ScrapeTarget::stop()
{
   m_stop.set();
   if (m_thread != INVALID_THREAD_HANDLE)
      ThreadJoin(m_thread);
   m_thread = INVALID_THREAD_HANDLE;
}

ScrapeTarget::State ScrapeTarget::state()
{
   m_mutex.lock();
   State s{ m_samples, m_lastScrapeTime, m_lastScrapeStatus };
   m_mutex.unlock();
   return s;
}

std::shared_ptr<const std::vector<MetricSample>> ScrapeTarget::currentSamples()
{
   State s = state();
   if (s.samples == nullptr || !s.lastScrapeStatus)
      return nullptr;
   if (NowSeconds() - s.lastScrapeTime > 3 * static_cast<int64_t>(m_interval / 1000))
      return nullptr;
   return s.samples;
}

void LoadScrapeTargets(Config *config)
{
   std::unique_ptr<ObjectArray<ConfigEntry>> blocks = config->getSubEntries(L"/Prometheus/Targets");
   if (blocks != nullptr)
   {
      for (int i = 0; i < blocks->size(); i++)
      {
         ConfigEntry *block = blocks->get(i);
         const wchar_t *url = block->getSubEntryValue(L"URL");
         if (url == nullptr || *url == 0)
         {
            ovlog_write_tag(OVLOG_WARNING, PROMETHEUS_DEBUG_TAG, L"Missing URL in definition of scrape target %ls", block->getName());
            continue;
         }
         wchar_t name[64];
         wcslcpy(name, block->getName(), 64);
         auto target = std::make_unique<ScrapeTarget>(name, *block);
         ovlog_debug_tag(PROMETHEUS_DEBUG_TAG, 4, L"Loaded scrape target %ls (URL=%hs)", target->name(), target->url().c_str());
         s_targets.push_back(std::move(target));
      }
   }
   ovlog_debug_tag(PROMETHEUS_DEBUG_TAG, 3, L"Loaded %d scrape targets", static_cast<int>(s_targets.size()));
}

void StartScrapers()
{
   if (s_targets.empty())
      return;
   if (!InitializeLibCURL())
   {
      ovlog_write_tag(OVLOG_ERROR, PROMETHEUS_DEBUG_TAG, L"cURL initialization failed, endpoint scraping will not be available");
      return;
   }
   for (auto &target : s_targets)
      target->start();
}

void StopScrapers()
{
   for (auto &target : s_targets)
      target->stop();
}

void ClearScrapeTargets()
{
   s_targets.clear();
}

const std::vector<std::unique_ptr<ScrapeTarget>> &ScrapeTargets()
{
   return s_targets;
}

ScrapeTarget *FindScrapeTarget(const wchar_t *name)
{
   for (auto &target : s_targets)
      if (wcscasecmp(target->name(), name) == 0)
         return target.get();
   return nullptr;
}
