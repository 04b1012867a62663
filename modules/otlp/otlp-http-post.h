// The POST of one serialised OTLP request to a collector, as the event
// forwarder and the metric export send theirs: protobuf bodies, the
// configured headers, TLS verification on or off as configured, and up to
// three attempts one right after the other, each failed one on a new
// connection.
//
// Thread-safety: none; each sender belongs to one flush thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

typedef void CURL;
struct curl_slist;

struct OtlpHttpSettings
{
   std::string endpoint;
   // Complete header lines, sent in this order.
   std::vector<std::string> headers;
   bool verifyPeer = true;
   long timeout = 30; // seconds
};

class OtlpHttpSender
{
 public:
   // sending is the level-7 line before each attempt, taking the batch's
   // size, the body's size in bytes and the endpoint.
   OtlpHttpSender(const wchar_t *debugTag, const char *userAgent, const wchar_t *sending, const OtlpHttpSettings &settings);
   ~OtlpHttpSender();
   OtlpHttpSender(const OtlpHttpSender &) = delete;
   OtlpHttpSender &operator=(const OtlpHttpSender &) = delete;

   // True at the first answer from 200 to 299, whose body goes to response.
   bool post(const std::string &body, uint32_t count, std::string *response);

 private:
   bool attempt(const std::string &body, uint32_t count, std::string *response);
   bool createHandle();
   void destroyHandle();

   const wchar_t *m_debugTag;
   const char *m_userAgent;
   const wchar_t *m_sending;
   OtlpHttpSettings m_settings;
   curl_slist *m_headers = nullptr;
   CURL *m_curl = nullptr;
};
