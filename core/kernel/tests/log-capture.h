// Every log line written while a LogCapture lives (debug lines included, at
// the level given), kept in memory for the test to search.
#pragma once

#include <string>
#include <vector>

class LogCapture
{
 public:
   explicit LogCapture(int debugLevel = 9);
   ~LogCapture();
   LogCapture(const LogCapture &) = delete;
   LogCapture &operator=(const LogCapture &) = delete;

   size_t count(const std::wstring &text) const;
   bool contains(const std::wstring &text) const { return count(text) > 0; }
   // Lines of error severity, for tests that a path stays quiet.
   size_t errorLines() const;
   std::string dump() const;
   // Lines reduced to "<severity code> [<tag>] <message>", e.g.
   // "E [modules] Unable to load module \"X\" (...)"; debug lines show as "D".
   std::vector<std::wstring> messages() const;
   // Messages that begin with the given text.
   std::vector<std::wstring> messagesStartingWith(const std::wstring &prefix) const;
   // Forgets the lines captured so far.
   void clear();

 private:
   std::string m_file;
   int m_previousLevel;
};
