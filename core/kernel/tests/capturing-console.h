// A console that keeps everything written to it, for tests of console output.
#pragma once

#include <ovsrvconsole.h>
#include <string>

class CapturingConsole : public ServerConsole
{
 public:
   explicit CapturingConsole(bool remote = true) : ServerConsole(remote) {}
   void write(const wchar_t *text) override { output += text; }
   std::wstring output;
};
