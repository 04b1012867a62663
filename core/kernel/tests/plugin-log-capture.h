// The log lines written while a capture lives, reduced to what the loaders'
// tests compare: "<severity code> [<tag>] <message>", e.g.
// "E [modules] Unable to load module \"X\" (...)". Debug lines show as "D".
// One capture at a time; lines written from other threads are kept too.
#pragma once

#include <string>
#include <vector>

class PluginLogCapture
{
 public:
   PluginLogCapture();
   ~PluginLogCapture();
   PluginLogCapture(const PluginLogCapture &) = delete;
   PluginLogCapture &operator=(const PluginLogCapture &) = delete;

   std::vector<std::wstring> lines() const;
   // Lines that begin with the given text.
   std::vector<std::wstring> linesStartingWith(const std::wstring &prefix) const;
   // Forgets the lines captured so far.
   void clear();

 private:
   std::string m_file;
};
