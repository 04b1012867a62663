// What the tests of a built server module share: the module file loaded by
// the server's own loader, and a session that keeps the lines a poll sends.
#pragma once

#include <ovcore-sessions.h>

#include <string>

// Loads the file as the server loads its modules and checks the module
// name and vendor of its metadata (a gtest failure when they differ).
void LoadBuiltModule(const char *path, const char *name);

class PollLines : public ClientSession
{
 public:
   uint32_t getUserId() const override { return 0; }
   void sendPollerMsg(uint32_t, const wchar_t *text) override { m_lines += text; }
   std::string text() const;

 private:
   std::wstring m_lines;
};
