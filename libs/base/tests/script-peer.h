// A fake service written as a script, run as a child process of the test:
// it binds a port the system picks on 127.0.0.1 and prints it as its first
// line, which start() waits for (bounded). Requests to it go through
// libcurl; the peer is stopped with the object.
#pragma once

#include <curl/curl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

extern char **environ;

// One answer of the peer: status 0 when the transfer failed.
struct PeerReply
{
   long status = 0;
   std::string body;
};

class ScriptPeer
{
 public:
   ScriptPeer() = default;
   ScriptPeer(const ScriptPeer &) = delete;
   ScriptPeer &operator=(const ScriptPeer &) = delete;
   ~ScriptPeer() { stop(); }

   // argv[0] is the program; false when it did not print its port within 20 s.
   bool start(const std::vector<std::string> &command)
   {
      int out[2];
      if (pipe(out) != 0)
         return false;
      posix_spawn_file_actions_t actions;
      posix_spawn_file_actions_init(&actions);
      posix_spawn_file_actions_adddup2(&actions, out[1], 1);
      posix_spawn_file_actions_addclose(&actions, out[0]);
      std::vector<char *> argv;
      for (const std::string &part : command)
         argv.push_back(const_cast<char *>(part.c_str()));
      argv.push_back(nullptr);
      int rc = posix_spawnp(&m_pid, argv[0], &actions, nullptr, argv.data(), environ);
      posix_spawn_file_actions_destroy(&actions);
      close(out[1]);
      if (rc != 0)
      {
         m_pid = -1;
         close(out[0]);
         return false;
      }
      std::string line;
      pollfd waiter{out[0], POLLIN, 0};
      char c;
      while ((line.empty() || line.back() != '\n') && (poll(&waiter, 1, 20000) > 0) && (read(out[0], &c, 1) == 1))
         line += c;
      close(out[0]);
      m_port = static_cast<uint16_t>(atoi(line.c_str()));
      return m_port != 0;
   }

   void stop()
   {
      if (m_pid <= 0)
         return;
      kill(m_pid, SIGTERM);
      waitpid(m_pid, nullptr, 0);
      m_pid = -1;
   }

   uint16_t port() const { return m_port; }
   std::string url(const std::string &path = "") const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }

   // method "GET" or "POST"; a body goes as JSON.
   PeerReply call(const char *method, const std::string &path, const std::string &body = "") const
   {
      PeerReply reply;
      CURL *handle = curl_easy_init();
      if (handle == nullptr)
         return reply;
      curl_slist *headers = curl_slist_append(nullptr, "Content-Type: application/json");
      curl_easy_setopt(handle, CURLOPT_URL, url(path).c_str());
      curl_easy_setopt(handle, CURLOPT_CUSTOMREQUEST, method);
      curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers);
      curl_easy_setopt(handle, CURLOPT_TIMEOUT, 30L);
      curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
      if (!body.empty())
         curl_easy_setopt(handle, CURLOPT_POSTFIELDS, body.c_str());
      curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, +[](char *data, size_t size, size_t count, void *target) {
         static_cast<std::string *>(target)->append(data, size * count);
         return size * count;
      });
      curl_easy_setopt(handle, CURLOPT_WRITEDATA, &reply.body);
      if (curl_easy_perform(handle) == CURLE_OK)
         curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &reply.status);
      curl_slist_free_all(headers);
      curl_easy_cleanup(handle);
      return reply;
   }

 private:
   pid_t m_pid = -1;
   uint16_t m_port = 0;
};
