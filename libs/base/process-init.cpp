// Start-up of a process on the base library: UTF-8 character type, SIGPIPE ignored, the C random
// generator seeded, and how output and early log lines go.
#include "ovinit.h"
#include "log-internal.h"

#include <clocale>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <unistd.h>

// A UTF-8 character type without touching messages, numbers or collation.
static void SetUTF8Locale()
{
   static const char *const candidates[] = {"C.UTF-8", "C.utf8", "en_US.UTF-8"};
   for (const char *name : candidates)
      if (setlocale(LC_CTYPE, name) != nullptr)
         return;
}

void InitOrvaneProcess(bool commandLineTool, bool quietLog)
{
   SetUTF8Locale();
   signal(SIGPIPE, SIG_IGN);
   srand(static_cast<unsigned int>(time(nullptr) ^ getpid()));
   if (commandLineTool)
      setvbuf(stdout, nullptr, _IOLBF, 0);
   SetLogEchoBeforeOpen(!quietLog);
}
