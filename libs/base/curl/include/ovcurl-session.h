// One HTTP connection state kept across requests, as the helpdesk links
// keep theirs: a libcurl handle with the cookie engine on (cookies live as
// long as the handle), its request headers and its error text; each
// transfer collects the answer body into a fresh buffer.
//
// Thread-safety: none; the owner serialises its calls.
#pragma once

#include <curl/curl.h>

#include <string>
#include <vector>

// The answer of one transfer: completed is false when libcurl failed (see
// errorText); the status is 500 when the server sent none.
struct CurlReply
{
   bool completed = false;
   long status = 500;
   std::string body;
};

class CurlSession
{
 public:
   CurlSession() = default;
   CurlSession(const CurlSession &) = delete;
   CurlSession &operator=(const CurlSession &) = delete;
   ~CurlSession() { close(); }

   // Drops the current handle and makes a new one for http and https with
   // these headers and peer verification; false when none could be made.
   bool reset(const char *userAgent, const std::vector<const char *> &headers, bool verifyPeer);
   void close();
   bool isOpen() const { return m_handle != nullptr; }
   // For the options a caller sets itself (credentials, verification).
   CURL *handle() { return m_handle; }
   const char *errorText() const { return m_errorText; }

   CurlReply get(const std::string &url);
   CurlReply post(const std::string &url, const char *body);

 private:
   CURL *m_handle = nullptr;
   curl_slist *m_headers = nullptr;
   char m_errorText[CURL_ERROR_SIZE] = {};

   CurlReply perform(const std::string &url);
};

// The text percent-encoded for one path segment or query value.
std::string CurlEscape(const std::string &text);
