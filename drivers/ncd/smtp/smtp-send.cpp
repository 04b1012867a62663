// One mail sent by the SMTP driver: the recipient checked, TLS and the login set, the
// prepared mail uploaded, and the outcome turned into delivered, retry later or failed.
#include "smtp-driver.h"

#include "ncd-http.h"

#include <ovlog.h>

#include <curl/curl.h>

namespace
{
size_t ReadMail(char *buffer, size_t size, size_t count, void *context)
{
   return static_cast<ByteStream *>(context)->read(buffer, size * count);
}

// The server's own reply decides when there is one: 4xx is worth another
// try, 5xx is final; without one, only connection troubles are retried.
int ResultOfFailure(CURLcode code, long replyCode)
{
   if (replyCode >= 400 && replyCode <= 499)
      return 30;
   if (replyCode >= 500 && replyCode <= 599)
      return -1;
   return (code == CURLE_COULDNT_CONNECT || code == CURLE_OPERATION_TIMEDOUT || code == CURLE_SEND_ERROR || code == CURLE_RECV_ERROR) ? 30
                                                                                                                                      : -1;
}
} // namespace

int SmtpDriver::send(const NCMessage &message)
{
   if (!IsSingleMailAddress(message.recipient))
   {
      ovlog_debug_tag(SMTP_DEBUG_TAG, 4, L"Recipient \"%hs\" is not a single mail address",
                      OneLine(message.recipient).c_str());
      return -1;
   }
   CURL *handle = curl_easy_init();
   if (handle == nullptr)
   {
      ovlog_debug_tag(SMTP_DEBUG_TAG, 4, L"Call to curl_easy_init() failed");
      return -1;
   }
   curl_slist *recipients = curl_slist_append(nullptr, message.recipient);
   curl_easy_setopt(handle, CURLOPT_MAIL_RCPT, recipients);
   curl_easy_setopt(handle, CURLOPT_MAIL_FROM, m_fromAddr);
   curl_easy_setopt(handle, CURLOPT_USE_SSL, (m_tlsMode != SmtpTlsMode::NONE) ? static_cast<long>(CURLUSESSL_ALL) : static_cast<long>(CURLUSESSL_NONE));
   if (m_tlsMode != SmtpTlsMode::NONE)
   {
      curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, m_verifyPeer ? 1L : 0L);
      curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, m_verifyPeer ? 2L : 0L);
      ApplyTestRoutes(handle);
   }

   if (m_authMethod == SmtpAuthMethod::XOAUTH2)
   {
      if (!getAccessToken())
      {
         ovlog_debug_tag(SMTP_DEBUG_TAG, 4, L"Failed to acquire OAuth2 token");
         curl_slist_free_all(recipients);
         curl_easy_cleanup(handle);
         return 30;
      }
      curl_easy_setopt(handle, CURLOPT_USERNAME, m_login);
      curl_easy_setopt(handle, CURLOPT_XOAUTH2_BEARER, m_accessToken);
   }
   else if (m_login[0] != 0 && m_password[0] != 0)
   {
      curl_easy_setopt(handle, CURLOPT_USERNAME, m_login);
      curl_easy_setopt(handle, CURLOPT_PASSWORD, m_password);
   }

   ByteStream mail(8192);
   prepareMail(message, &mail);
   mail.seek(0);
   curl_easy_setopt(handle, CURLOPT_UPLOAD, 1L);
   curl_easy_setopt(handle, CURLOPT_READFUNCTION, ReadMail);
   curl_easy_setopt(handle, CURLOPT_READDATA, &mail);
   char errorText[CURL_ERROR_SIZE];
   char url[320];
   snprintf(url, sizeof(url), "%s://%s:%d", (m_tlsMode == SmtpTlsMode::TLS) ? "smtps" : "smtp", m_server, m_port);
   int result = 0;
   if (!SetRequestUrl(handle, url, errorText))
   {
      ovlog_debug_tag(SMTP_DEBUG_TAG, 4, L"Call to curl_easy_setopt(CURLOPT_URL, \"%hs\") failed", url);
      curl_easy_cleanup(handle);
      result = -1;
   }
   else
   {
      ovlog_debug_tag(SMTP_DEBUG_TAG, 6, L"Sending mail with url=\"%hs\", to=\"%hs\", subject=\"%hs\", login=\"%hs\"", url, message.recipient,
                      OneLine(message.subject).c_str(), m_login);
      long replyCode;
      CURLcode code = PerformRequest(handle, &replyCode);
      if (code != CURLE_OK)
      {
         ovlog_debug_tag(SMTP_DEBUG_TAG, 4, L"Call to curl_easy_perform(\"%hs\") failed (%d: %hs)", url, static_cast<int>(code),
                         RequestErrorText(code, errorText));
         result = ResultOfFailure(code, replyCode);
      }
   }
   curl_slist_free_all(recipients);
   return result;
}
