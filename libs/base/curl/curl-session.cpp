// The kept HTTP connection state: handle set-up, GET and POST transfers
// into a fresh answer buffer, and the percent-encoding of URL parts.
#include "ovcurl-session.h"

#include <ovbytestream.h>

namespace
{
// The answer buffer's first size and growth step.
constexpr size_t ANSWER_BUFFER_SIZE = 32768;
} // namespace

bool CurlSession::reset(const char *userAgent, const std::vector<const char *> &headers, bool verifyPeer)
{
   close();
   m_handle = curl_easy_init();
   if (m_handle == nullptr)
      return false;
   curl_easy_setopt(m_handle, CURLOPT_ERRORBUFFER, m_errorText);
   curl_easy_setopt(m_handle, CURLOPT_NOSIGNAL, 1L);
   curl_easy_setopt(m_handle, CURLOPT_HEADER, 0L);
   curl_easy_setopt(m_handle, CURLOPT_COOKIEFILE, "");
   curl_easy_setopt(m_handle, CURLOPT_PROTOCOLS_STR, "http,https");
   curl_easy_setopt(m_handle, CURLOPT_USERAGENT, userAgent);
   curl_easy_setopt(m_handle, CURLOPT_SSL_VERIFYPEER, verifyPeer ? 1L : 0L);
   curl_easy_setopt(m_handle, CURLOPT_SSL_VERIFYHOST, verifyPeer ? 2L : 0L);
   curl_easy_setopt(m_handle, CURLOPT_WRITEFUNCTION, ByteStream::curlWriteFunction);
   for (const char *header : headers)
      m_headers = curl_slist_append(m_headers, header);
   curl_easy_setopt(m_handle, CURLOPT_HTTPHEADER, m_headers);
   return true;
}

void CurlSession::close()
{
   if (m_handle != nullptr)
      curl_easy_cleanup(m_handle);
   m_handle = nullptr;
   curl_slist_free_all(m_headers);
   m_headers = nullptr;
}

CurlReply CurlSession::perform(const std::string &url)
{
   CurlReply reply;
   if (m_handle == nullptr)
      return reply;
   ByteStream answer(ANSWER_BUFFER_SIZE);
   curl_easy_setopt(m_handle, CURLOPT_WRITEDATA, &answer);
   curl_easy_setopt(m_handle, CURLOPT_URL, url.c_str());
   m_errorText[0] = 0;
   reply.completed = (curl_easy_perform(m_handle) == CURLE_OK);
   curl_easy_setopt(m_handle, CURLOPT_WRITEDATA, nullptr);
   if (!reply.completed)
      return reply;
   long status = 0;
   curl_easy_getinfo(m_handle, CURLINFO_RESPONSE_CODE, &status);
   reply.status = (status != 0) ? status : 500;
   reply.body.assign(reinterpret_cast<const char *>(answer.buffer()), answer.size());
   return reply;
}

CurlReply CurlSession::get(const std::string &url)
{
   if (m_handle != nullptr)
      curl_easy_setopt(m_handle, CURLOPT_HTTPGET, 1L);
   return perform(url);
}

CurlReply CurlSession::post(const std::string &url, const char *body)
{
   if (m_handle != nullptr)
   {
      curl_easy_setopt(m_handle, CURLOPT_POST, 1L);
      curl_easy_setopt(m_handle, CURLOPT_COPYPOSTFIELDS, (body != nullptr) ? body : "");
   }
   return perform(url);
}

std::string CurlEscape(const std::string &text)
{
   char *escaped = curl_easy_escape(nullptr, text.c_str(), static_cast<int>(text.length()));
   std::string result = (escaped != nullptr) ? escaped : "";
   curl_free(escaped);
   return result;
}
