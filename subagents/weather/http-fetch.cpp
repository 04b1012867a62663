// The conditional HTTPS fetch of forecasts: If-Modified-Since from the
// stored Last-Modified, the Expires time that suppresses requests, and 304
// answers that keep the stored data.
#include "weather.h"

#include <ovcurl.h>
#include <ovlog.h>

#include <curl/curl.h>

#include <cstring>
#include <ctime>
#include <strings.h>

namespace
{
// Answers larger than this are refused: a service that streams without end
// must not exhaust the agent's memory.
const size_t MAX_RESPONSE_SIZE = 16 * 1024 * 1024;

// State shared by the two curl callbacks during one fetch. The body goes straight into the
// caller's string, while the cache headers collect in fresh, so that the caller's validator
// changes only once the status code is known.
struct Transfer
{
   std::string *body;
   CacheValidator fresh;
};

// Returning fewer bytes than were delivered makes curl abort the transfer, so an oversized answer
// ends as a failed fetch. The limit applies to the data after curl has decoded it.
size_t CollectBody(char *data, size_t size, size_t count, void *context)
{
   auto *transfer = static_cast<Transfer *>(context);
   size_t bytes = size * count;
   if (transfer->body->size() + bytes > MAX_RESPONSE_SIZE)
      return 0;
   transfer->body->append(data, bytes);
   return bytes;
}

// Header data from curl is not null-terminated, so the length sets the bounds. The result is cut
// to 63 characters.
std::string TrimmedHeaderValue(const char *value, size_t length)
{
   size_t start = 0;
   while (start < length && (value[start] == ' ' || value[start] == '\t'))
      start++;
   size_t end = length;
   while (end > start && strchr(" \t\r\n", value[end - 1]) != nullptr)
      end--;
   return std::string(value + start, std::min<size_t>(end - start, 63));
}

// Called once per header line. It returns the full byte count even for lines it ignores, such as
// the status line without a colon, because any other count would abort the transfer.
size_t HeaderCallback(char *data, size_t size, size_t count, void *context)
{
   auto *transfer = static_cast<Transfer *>(context);
   size_t bytes = size * count;
   const char *colon = static_cast<const char *>(memchr(data, ':', bytes));
   if (colon == nullptr)
      return bytes;
   size_t nameLength = static_cast<size_t>(colon - data);
   std::string value = TrimmedHeaderValue(colon + 1, bytes - nameLength - 1);
   if (nameLength == 7 && strncasecmp(data, "Expires", 7) == 0)
   {
      time_t expires = curl_getdate(value.c_str(), nullptr);
      // curl_getdate gives -1 for a date it cannot read. That becomes 0, which lies in the past
      // and so does not hold back the next request.
      transfer->fresh.expires = (expires > 0) ? static_cast<int64_t>(expires) : 0;
   }
   else if (nameLength == 13 && strncasecmp(data, "Last-Modified", 13) == 0)
   {
      transfer->fresh.lastModified = value;
   }
   return bytes;
}

// Without a configured CA file curl keeps its default trust store. Peer and host verification stay
// on either way.
void UseTestTrust(CURL *curl)
{
   std::string caFile = GetLibCURLTestRoutes().caFile;
   if (!caFile.empty())
      curl_easy_setopt(curl, CURLOPT_CAINFO, caFile.c_str());
}
} // namespace

// Only NewContent means that the body is to be used. On Failure the validator is left as it was,
// so the next poll repeats the same condition.
FetchResult HttpSettings::fetch(const std::string &url, CacheValidator *validator, std::string *body, size_t initialSize) const
{
   CURL *curl = curl_easy_init();
   if (curl == nullptr)
   {
      ovlog_debug_tag(WEATHER_DEBUG_TAG, 5, L"curl_easy_init() failed");
      return FetchResult::Failure;
   }
   // Starts empty because curl does not fill it for every error, and must live until the handle is
   // cleaned up.
   char errorText[CURL_ERROR_SIZE] = "";
   body->clear();
   body->reserve(initialSize);
   Transfer transfer{ body, CacheValidator() };
   curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
   curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "https");
   // Redirects are followed, so they are limited to HTTPS separately.
   curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "https");
   curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, static_cast<long>(m_timeoutMs));
   // Keeps curl from using signals for timeouts, which would be unsafe in a process with several
   // threads.
   curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
   curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
   curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 4L);
   curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, "");
   curl_easy_setopt(curl, CURLOPT_USERAGENT, m_userAgent.c_str());
   curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
   curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
   UseTestTrust(curl);
   curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, CollectBody);
   curl_easy_setopt(curl, CURLOPT_WRITEDATA, &transfer);
   curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, HeaderCallback);
   curl_easy_setopt(curl, CURLOPT_HEADERDATA, &transfer);
   curl_slist *headers = nullptr;
   // The service may answer 304 only if it is told which version is held. Curl does not copy this
   // list, so it is freed after the transfer.
   if (!validator->lastModified.empty())
   {
      std::string condition = "If-Modified-Since: " + validator->lastModified;
      headers = curl_slist_append(headers, condition.c_str());
      curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
   }

   FetchResult result = FetchResult::Failure;
   if (curl_easy_setopt(curl, CURLOPT_URL, url.c_str()) != CURLE_OK)
   {
      ovlog_debug_tag(WEATHER_DEBUG_TAG, 5, L"curl_easy_setopt(CURLOPT_URL) failed");
   }
   else if (curl_easy_perform(curl) != CURLE_OK)
   {
      ovlog_debug_tag(WEATHER_DEBUG_TAG, 5, L"curl_easy_perform() failed (%hs)", errorText);
   }
   else
   {
      long status = 0;
      curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
      if (status >= 200 && status <= 299)
      {
         *validator = transfer.fresh;
         result = FetchResult::NewContent;
      }
      else if (status == 304)
      {
         // Only the expiry is renewed. Last-Modified still describes the stored data and is needed
         // for the next condition.
         validator->expires = transfer.fresh.expires;
         result = FetchResult::NotModified;
      }
      else
      {
         size_t query = url.find('?');
         // The query part, which holds the coordinates, is left out of the log. Without a question
         // mark substr takes the whole URL.
         ovlog_debug_tag(WEATHER_DEBUG_TAG, 5, L"HTTP response code %03ld for [%hs]", status, url.substr(0, query).c_str());
      }
   }
   curl_slist_free_all(headers);
   curl_easy_cleanup(curl);
   return result;
}

// Returns UTC seconds, or 0 for text it cannot read; callers take 0 as invalid. A time without a
// zone is refused, as is anything after the zone.
int64_t ParseISO8601Time(const char *text)
{
   int year, month, day, hour, minute, second, consumed = 0;
   // The %n count is stored only if matching got past the seconds, and it marks where the zone
   // begins.
   if (sscanf(text, "%4d-%2d-%2dT%2d:%2d:%2d%n", &year, &month, &day, &hour, &minute, &second, &consumed) != 6 || consumed == 0)
      return 0;
   const char *rest = text + consumed;
   int offset = 0;
   if (rest[0] == 'Z' && rest[1] == 0)
   {
      offset = 0;
   }
   else if (rest[0] == '+' || rest[0] == '-')
   {
      int offsetHours, offsetMinutes, tail = 0;
      if (sscanf(rest + 1, "%2d:%2d%n", &offsetHours, &offsetMinutes, &tail) != 2 || tail == 0 || rest[1 + tail] != 0)
         return 0;
      // The offset is subtracted at the end: 12:00:00+02:00 gives 7200 and thus 10:00 UTC, while
      // -03:30 gives -12600 and moves the time forward.
      offset = ((rest[0] == '-') ? -1 : 1) * (offsetHours * 3600 + offsetMinutes * 60);
   }
   else
   {
      return 0;
   }
   struct tm t = {};
   t.tm_year = year - 1900;
   t.tm_mon = month - 1;
   t.tm_mday = day;
   t.tm_hour = hour;
   t.tm_min = minute;
   t.tm_sec = second;
   // timegm reads the fields as UTC, so the time zone of the host has no influence.
   return static_cast<int64_t>(timegm(&t)) - offset;
}

// The caller owns the returned document and must release it with json_decref. The format must take
// a narrow string and then an int, in that order.
json_t *LoadWeatherDocument(const std::string &data, const wchar_t *errorFormat)
{
   json_error_t error;
   json_t *root = json_loadb(data.data(), data.size(), 0, &error);
   if (root == nullptr)
      ovlog_debug_tag(WEATHER_DEBUG_TAG, 5, errorFormat, error.text, error.line);
   return root;
}

// A number sent as a JSON string, a null and an absent member all give NaN.
double JsonNumberOrNaN(const json_t *object, const char *name)
{
   json_t *member = json_object_get(object, name);
   return json_is_number(member) ? json_number_value(member) : NAN;
}

// NaN marks a value as missing, so a provider needs to set only those it has.
std::unique_ptr<ForecastPoint> EmptyForecastPoint(int64_t time)
{
   auto point = std::make_unique<ForecastPoint>();
   point->time = time;
   for (double &v : point->values)
      v = NAN;
   return point;
}
