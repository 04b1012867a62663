// The link between the server's alarm helpdesk feature and a Redmine
// server: issues opened and their state read over Redmine's JSON REST
// interface, with the API key as the query parameter "key".
//
// Thread-safety: any thread; one recursive lock serialises the HTTP handle.
#pragma once

#include <ovcore-config-tools-helpdesk.h>
#include <ovcurl-session.h>
#include <ovmutex.h>

#include <string>

#define REDMINE_DEBUG_TAG L"hdlink.redmine"

class RedmineLink : public HelpDeskLink
{
 public:
   // The server address, key and peer verification are fixed here.
   RedmineLink();
   RedmineLink(const RedmineLink &) = delete;
   RedmineLink &operator=(const RedmineLink &) = delete;
   ~RedmineLink() override;

   const wchar_t *getName() override { return L"REDMINE"; }
   bool checkConnection() override;
   uint32_t openIssue(const wchar_t *description, wchar_t *reference) override;
   uint32_t getIssueState(const wchar_t *reference, bool *open) override;
   bool getIssueUrl(const wchar_t *reference, wchar_t *url, size_t size) override;

   const std::string &serverUrl() const { return m_serverUrl; }

 private:
   Mutex m_lock;
   std::string m_serverUrl;
   std::string m_apiKey;
   bool m_verifyPeer = true;
   CurlSession m_http;

   uint32_t reconnect();
   // serverUrl + path + "?key=" + the key, encoded, + the rest of the query.
   std::string requestUrl(const char *path, const std::string &query = std::string()) const;
   // Logs a failed transfer.
   CurlReply logged(CurlReply reply);
};

class Config;
// The module's initialize entry.
bool InitRedmineModule(Config *config);
