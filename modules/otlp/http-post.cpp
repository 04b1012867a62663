// OTLP requests posted with libcurl on the storage drivers' POST handle,
// with the collector's own settings for TLS and headers.
#include "otlp-http-post.h"

#include <ovbytestream.h>
#include <ovlog.h>
#include <ovpdsd-http.h>

#include <curl/curl.h>

// Posts request bodies over one libcurl handle that is created on demand and kept between calls
// while they succeed. The post method drives the work: it makes sure a handle exists, lets attempt
// do one transfer, and drops the handle after a failure so that the next try starts with a fresh
// connection. The header list is built once in the constructor and shared by the successive
// handles.
static constexpr int ATTEMPTS = 3;

OtlpHttpSender::OtlpHttpSender(const wchar_t *debugTag, const char *userAgent, const wchar_t *sending, const OtlpHttpSettings &settings)
    : m_debugTag(debugTag), m_userAgent(userAgent), m_sending(sending), m_settings(settings)
{
   for (const std::string &header : m_settings.headers)
      m_headers = curl_slist_append(m_headers, header.c_str());
}

OtlpHttpSender::~OtlpHttpSender()
{
   // The handle goes first because libcurl does not copy the header list, which has to outlive the
   // handle using it.
   destroyHandle();
   curl_slist_free_all(m_headers);
}

bool OtlpHttpSender::createHandle()
{
   destroyHandle();
   m_curl = CreatePostHandle(m_debugTag, m_settings.endpoint.c_str(), m_settings.timeout, m_userAgent);
   if (m_curl == nullptr)
      return false;
   curl_easy_setopt(m_curl, CURLOPT_SSL_VERIFYPEER, m_settings.verifyPeer ? 1L : 0L);
   // In libcurl, 2 demands that the certificate matches the host name and 0 turns the check off;
   // it follows the same setting as the peer check.
   curl_easy_setopt(m_curl, CURLOPT_SSL_VERIFYHOST, m_settings.verifyPeer ? 2L : 0L);
   curl_easy_setopt(m_curl, CURLOPT_HTTPHEADER, m_headers);
   return true;
}

void OtlpHttpSender::destroyHandle()
{
   if (m_curl != nullptr)
      curl_easy_cleanup(m_curl);
   m_curl = nullptr;
}

bool OtlpHttpSender::post(const std::string &body, uint32_t count, std::string *response)
{
   for (int i = 0; i < ATTEMPTS; i++)
   {
      // Failing to create a handle ends the call at once, without using up the remaining attempts.
      if ((m_curl == nullptr) && !createHandle())
         return false;
      if (attempt(body, count, response))
         return true;
      destroyHandle();
   }
   return false;
}

bool OtlpHttpSender::attempt(const std::string &body, uint32_t count, std::string *response)
{
   ByteStream data(4096);
   char errorText[CURL_ERROR_SIZE] = "";
   // CURLOPT_POSTFIELDS keeps only the pointer, so body must stay unchanged until the transfer
   // ends. The explicit size is needed because protobuf data may contain zero bytes.
   curl_easy_setopt(m_curl, CURLOPT_POSTFIELDS, body.data());
   curl_easy_setopt(m_curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
   curl_easy_setopt(m_curl, CURLOPT_WRITEDATA, &data);
   curl_easy_setopt(m_curl, CURLOPT_ERRORBUFFER, errorText);
   // The format comes from the constructor's caller and must take the record count, the byte count
   // and the narrow endpoint text, in that order.
   ovlog_debug_tag(m_debugTag, 7, m_sending, count, static_cast<uint32_t>(body.size()), m_settings.endpoint.c_str());
   CURLcode rc = curl_easy_perform(m_curl);
   // The handle outlives this call, while the error buffer and the data stream are locals, so both
   // pointers are taken back before returning.
   curl_easy_setopt(m_curl, CURLOPT_ERRORBUFFER, nullptr);
   curl_easy_setopt(m_curl, CURLOPT_WRITEDATA, nullptr);
   if (rc != CURLE_OK)
   {
      ovlog_debug_tag(m_debugTag, 5, L"Call to curl_easy_perform() failed (%hs)", (errorText[0] != 0) ? errorText : curl_easy_strerror(rc));
      return false;
   }
   long status = 0;
   curl_easy_getinfo(m_curl, CURLINFO_RESPONSE_CODE, &status);
   ovlog_debug_tag(m_debugTag, 7, L"OTLP collector HTTP response %03ld, %d bytes data", status, static_cast<int>(data.size()));
   // Any 2xx status counts as delivered; a 302 or a 503 leads to another attempt. The response is
   // assigned only on success, so a failed try leaves the caller's string as it was.
   if ((status < 200) || (status > 299))
   {
      ovlog_debug_tag(m_debugTag, 4, L"OTLP collector returned HTTP %ld", status);
      return false;
   }
   response->assign(reinterpret_cast<const char *>(data.buffer()), data.size());
   return true;
}
