// A scripted peer of the module tests: a Python program started for a test,
// which prints one JSON line of what it offers (ports, socket paths,
// certificate files) and ends when its standard input closes. Every peer
// answers its control routes on 127.0.0.1 at the "control" port of that
// line: GET /__records gives the requests it got, POST /__script changes
// its answers.
#pragma once

#include <jansson.h>

#include <string>
#include <vector>

class PythonPeer
{
 public:
   // The script with its arguments; the line is awaited for 15 seconds.
   PythonPeer(const std::string &script, const std::vector<std::string> &arguments);
   ~PythonPeer();
   PythonPeer(const PythonPeer &) = delete;
   PythonPeer &operator=(const PythonPeer &) = delete;

   bool started() const { return m_line != nullptr; }
   // A member of the start line; empty or 0 when it has none.
   std::string text(const char *member) const;
   int number(const char *member) const;
   // The requests got so far, as the peer records them (new for the caller).
   json_t *records() const;
   // The "path" of each request got so far.
   std::vector<std::string> paths() const;
   // Hands the document to POST /__script; true when the peer took it.
   bool script(json_t *document) const;

 private:
   int m_pid = -1;
   int m_stdin = -1;
   json_t *m_line = nullptr;
};
