// The driver libraries through the server's loader: each registered under its name with
// its template and exporting nothing but the driver entry points, and none made when the
// HTTP client library cannot start (the drivers that need none are made all the same).
#include "ncd-peers.h"

#include "log-capture.h"
#include "notification-channel.h"

#include <ovcurl.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <set>
#include <vector>

namespace
{
// Runs two tables of driver libraries through the server's loader. The first test joins both
// tables and compares each row with the registered descriptor, the exported symbols and the result
// of MakeDriver. The second makes curl's initialization fail and expects null for every row of
// LIBRARIES but a driver for every row of LOCAL_LIBRARIES. A new library therefore goes into the
// table that matches its need for the HTTP client.
struct LibraryCase
{
   const char *file;
   const wchar_t *name;
   bool hasTemplate;
   bool needSubject;
   bool needRecipient;
   const char *configuration; // enough for a driver to be made
};

const LibraryCase LIBRARIES[] = {
    {"smtp.ncd", L"SMTP", true, true, true, ""},
    {"webhook.ncd", L"Webhook", true, true, true, "URL = http://127.0.0.1:1/\nTemplateFile = /etc/hostname\n"},
    {"slack.ncd", L"Slack", false, false, true, ""},
    {"googlechat.ncd", L"GoogleChat", true, true, true, ""},
    {"msteams.ncd", L"MicrosoftTeams", true, true, true, ""},
};

const LibraryCase LOCAL_LIBRARIES[] = {
    {"shell.ncd", L"Shell", true, true, true, "Command = true\n"},
    {"flatfile.ncd", L"FlatFile", true, false, false, "OutputFile = /dev/null\n"},
    {"sqltable.ncd", L"SQLTable", false, false, true, "DBName = :memory:\n"},
    {"mqtt.ncd", L"MQTT", true, false, true, ""},
};

std::set<std::string> ExportedSymbols(const std::string &path)
{
   std::set<std::string> symbols;
   FILE *nm = popen(("nm -D --defined-only " + path).c_str(), "r");
   char line[512];
   while (nm != nullptr && fgets(line, sizeof(line), nm) != nullptr)
   {
      char name[256];
      // nm prints address, type and name, so "0000000000001139 T NcdName" yields "NcdName". The
      // width 255 leaves room for the terminator in name.
      if (sscanf(line, "%*s %*s %255s", name) == 1)
         symbols.insert(name);
   }
   if (nm != nullptr)
      pclose(nm);
   // If nm cannot be started the set stays empty, which fails the comparison with the entry points
   // instead of passing unnoticed.
   return symbols;
}
} // namespace

TEST(NotificationDriverLibraries, RegisterWithTheirTemplatesAndExportOnlyEntryPoints)
{
   MakeDriver(L"none", "");
   // The sets must be equal, so slack.ncd and sqltable.ncd export NcdGetConfigurationTemplate as
   // well, although their descriptors hold no template.
   const std::set<std::string> entryPoints = {"NcdAPIVersion", "NcdName", "NcdCreateInstance", "NcdGetConfigurationTemplate"};
   std::vector<LibraryCase> all(std::begin(LIBRARIES), std::end(LIBRARIES));
   all.insert(all.end(), std::begin(LOCAL_LIBRARIES), std::end(LOCAL_LIBRARIES));
   for (const LibraryCase &library : all)
   {
      const NCDriverDescriptor *descriptor = FindNotificationChannelDriver(library.name);
      ASSERT_NE(descriptor, nullptr) << library.file;
      const NCConfigurationTemplate *t = descriptor->configurationTemplate;
      ASSERT_EQ(t != nullptr, library.hasTemplate) << library.file;
      // Without a template the row's needSubject and needRecipient are not compared with anything.
      if (t != nullptr)
      {
         EXPECT_EQ(t->needSubject, library.needSubject) << library.file;
         EXPECT_EQ(t->needRecipient, library.needRecipient) << library.file;
      }
      EXPECT_EQ(ExportedSymbols(std::string(NCD_LIBRARY_FOLDER "/ncdrv/") + library.file), entryPoints) << library.file;
      EXPECT_NE(MakeDriver(library.name, library.configuration), nullptr) << library.file;
   }
}

TEST(NotificationDriverLibraries, MakeNoDriverWhenTheHttpClientCannotStart)
{
   LibCURLTestRoutes routes;
   routes.failInitialization = true;
   SetLibCURLTestRoutes(routes);
   for (const LibraryCase &library : LIBRARIES)
   {
      // A new capture for each library keeps the count of one message its own.
      LogCapture log(1);
      EXPECT_EQ(MakeDriver(library.name, library.configuration), nullptr) << library.file;
      EXPECT_EQ(log.count(L"cURL initialization failed"), 1u) << library.file;
   }
   for (const LibraryCase &library : LOCAL_LIBRARIES)
      EXPECT_NE(MakeDriver(library.name, library.configuration), nullptr) << library.file;
   // Default routes go back in, or the initialization failure would still be set for tests that
   // run later in this process.
   SetLibCURLTestRoutes(LibCURLTestRoutes());
}
