// Starts and stops a Python peer and talks to its control routes over HTTP.
#include "python-peer.h"

#include "wait-until.h"

#include <curl/curl.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
std::string ReadLine(int input)
{
   std::string line;
   auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
   while (std::chrono::steady_clock::now() < deadline)
   {
      pollfd p = {input, POLLIN, 0};
      if (poll(&p, 1, 200) <= 0)
         continue;
      char c;
      if ((read(input, &c, 1) != 1) || (c == '\n'))
         break;
      line += c;
   }
   return line;
}

size_t Collect(char *data, size_t size, size_t count, void *context)
{
   static_cast<std::string *>(context)->append(data, size * count);
   return size * count;
}

// The answer's body; an empty text when the request failed.
std::string Exchange(const std::string &url, const char *body, long *status)
{
   std::string answer;
   CURL *curl = curl_easy_init();
   curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
   curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Collect);
   curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer);
   curl_easy_setopt(curl, CURLOPT_TIMEOUT, 30L);
   if (body != nullptr)
      curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body);
   *status = 0;
   if (curl_easy_perform(curl) == CURLE_OK)
      curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, status);
   curl_easy_cleanup(curl);
   return answer;
}
} // namespace

PythonPeer::PythonPeer(const std::string &script, const std::vector<std::string> &arguments)
{
   int input[2], output[2];
   if ((pipe2(input, O_CLOEXEC) != 0) || (pipe2(output, O_CLOEXEC) != 0))
      return;
   std::vector<char *> argv;
   argv.push_back(const_cast<char *>("python3"));
   argv.push_back(const_cast<char *>(script.c_str()));
   for (const std::string &argument : arguments)
      argv.push_back(const_cast<char *>(argument.c_str()));
   argv.push_back(nullptr);
   m_pid = fork();
   if (m_pid == 0)
   {
      dup2(input[0], 0);
      dup2(output[1], 1);
      execv("/usr/bin/python3", argv.data());
      _exit(127);
   }
   close(input[0]);
   close(output[1]);
   m_stdin = input[1];
   std::string line = ReadLine(output[0]);
   close(output[0]);
   m_line = json_loads(line.c_str(), 0, nullptr);
}

PythonPeer::~PythonPeer()
{
   json_decref(m_line);
   if (m_stdin >= 0)
      close(m_stdin);
   if (m_pid <= 0)
      return;
   if (!WaitUntil([this] { return waitpid(m_pid, nullptr, WNOHANG) != 0; }))
   {
      kill(m_pid, SIGKILL);
      waitpid(m_pid, nullptr, 0);
   }
}

std::string PythonPeer::text(const char *member) const
{
   const char *value = json_string_value(json_object_get(m_line, member));
   return (value != nullptr) ? value : "";
}

int PythonPeer::number(const char *member) const
{
   return static_cast<int>(json_integer_value(json_object_get(m_line, member)));
}

json_t *PythonPeer::records() const
{
   long status;
   std::string answer = Exchange("http://127.0.0.1:" + std::to_string(number("control")) + "/__records", nullptr, &status);
   json_t *records = json_loads(answer.c_str(), 0, nullptr);
   return (records != nullptr) ? records : json_array();
}

std::vector<std::string> PythonPeer::paths() const
{
   std::vector<std::string> result;
   json_t *list = records();
   size_t i;
   json_t *record;
   json_array_foreach(list, i, record) result.push_back(json_string_value(json_object_get(record, "path")));
   json_decref(list);
   return result;
}

bool PythonPeer::script(json_t *document) const
{
   char *text = json_dumps(document, JSON_COMPACT);
   long status;
   Exchange("http://127.0.0.1:" + std::to_string(number("control")) + "/__script", text, &status);
   free(text);
   return status == 204;
}
