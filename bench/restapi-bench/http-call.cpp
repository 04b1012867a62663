// The benchmark's single requests through libcurl.
#include "http-call.h"

#include <curl/curl.h>

#include <chrono>
#include <thread>

namespace
{
constexpr long CALL_TIMEOUT_S = 60;

// libcurl calls this once for each piece of the body that arrives, so it appends. Returning
// anything but the full byte count would make libcurl abort the transfer.
size_t Collect(char *data, size_t size, size_t count, void *target)
{
   static_cast<std::string *>(target)->append(data, size * count);
   return size * count;
}
} // namespace

HttpAnswer Call(const HttpCall &call)
{
   HttpAnswer answer;
   CURL *curl = curl_easy_init();
   if (curl == nullptr)
      return answer;
   curl_slist *headers = nullptr;
   for (const std::string &header : call.headers)
      headers = curl_slist_append(headers, header.c_str());
   // A header name without a value removes libcurl's own "Expect: 100-continue", which can hold
   // back a larger body while it waits for the server's go-ahead.
   headers = curl_slist_append(headers, "Expect:");
   curl_easy_setopt(curl, CURLOPT_URL, call.url.c_str());
   curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, call.method.c_str());
   curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
   // libcurl keeps only the pointer to the body, so call.body must stay unchanged until the
   // transfer ends.
   if (!call.body.empty())
   {
      curl_easy_setopt(curl, CURLOPT_POSTFIELDS, call.body.c_str());
      curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(call.body.size()));
   }
   curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
   curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer.body);
   curl_easy_setopt(curl, CURLOPT_TIMEOUT, CALL_TIMEOUT_S);
   curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
   // A failed transfer leaves the status at 0, which callers tell apart from any HTTP answer.
   if (curl_easy_perform(curl) == CURLE_OK)
      curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &answer.status);
   curl_slist_free_all(headers);
   curl_easy_cleanup(curl);
   return answer;
}

bool WaitUntilAnswering(const std::string &url, int seconds)
{
   auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
   HttpCall call;
   call.url = url;
   while (std::chrono::steady_clock::now() < end)
   {
      // A server not yet listening gives status 0 and is tried again after the pause.
      if (Call(call).status == 200)
         return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
   }
   return false;
}
