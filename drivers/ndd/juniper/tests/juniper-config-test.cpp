// Junos configuration backup and restore: the NETCONF reply's configuration
// without the device's annotations, the "junos" console when NETCONF fails
// (its "{master:0}" line cut), and the restore's steps against canned
// replies, with the discard after a failure once the datastore was locked.
#include "driver-test-context.h"
#include "juniper.h"

#include <ovbytestream.h>
#include <ovstring.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace
{
const char OK[] = "<rpc-reply><ok/></rpc-reply>";

ByteStream *Stream(const std::string &text)
{
   auto stream = new ByteStream();
   stream->write(text.data(), text.size());
   return stream;
}

TEST(JuniperConfig, TrailingStatusLineIsCut)
{
   struct Case
   {
      const char *text, *expected;
   } cases[] = {
       {"system {\n}\n\n{master:0}\n", "system {\n}\n"},
       {"system {\n}\n{master:0}  \n\n", "system {\n}\n"},
       {"system {\n}\n{master: 0}\n", "system {\n}\n{master: 0}\n"}, // a space: no status line
       {"system {\n}\n{}\n", "system {\n}\n{}\n"},                   // two characters
       {"{master:0}", "\n"},
       {"", ""},
   };
   for (const Case &c : cases)
   {
      std::unique_ptr<ByteStream> stream(Stream(c.text));
      RemoveTrailingStatusLine(stream.get());
      EXPECT_EQ(c.expected, ConsoleText(*stream)) << c.text;
   }
}

TEST(JuniperConfig, BacksUpOverNetconfWithoutDeviceAnnotations)
{
   DriverTestContext context;
   context.setNetconfReplies(
       {R"(<rpc-reply xmlns:junos="http://xml.juniper.net/junos/20.4R3/junos"><data>)"
        R"(<configuration junos:commit-seconds="1700000000" xmlns:junos="x"><system><host-name junos:changed="1">sw1</host-name>)"
        R"(</system></configuration></data></rpc-reply>)"});
   ByteStream config;
   ASSERT_TRUE(JuniperDriver().getRunningConfig(&context, &config));
   EXPECT_EQ("<configuration>\n    <system>\n        <host-name>sw1</host-name>\n    </system>\n</configuration>\n", ConsoleText(config));
   ASSERT_EQ(1u, context.netconfBatches.size());
   EXPECT_EQ("<get-config><source><running/></source></get-config>", context.netconfBatches[0][0]);
}

class JuniperConsoleTest : public DriverConsoleTest
{
};

TEST_F(JuniperConsoleTest, FallsBackToTheCommandLine)
{
   REQUIRE_SSHD_PEER();
   JuniperDriver driver;
   auto console = openConsoleFor(driver, "junos", L"");
   for (const char *reply :
        {"<rpc-reply><rpc-error><error-message>access denied</error-message></rpc-error></rpc-reply>", "<rpc-reply><data/></rpc-reply>"})
   {
      DriverTestContext context;
      context.attachConsole(console);
      context.setNetconfReplies({reply});
      ByteStream config;
      ASSERT_TRUE(driver.getRunningConfig(&context, &config)) << reply;
      EXPECT_EQ("## Last commit: 2026-12-01 10:00:00 UTC by admin\nversion 20.4R3.8;\nsystem {\n    host-name sw1;\n}\n",
                ConsoleText(config))
          << reply;
   }
   DriverTestContext nothing;
   ByteStream none;
   EXPECT_FALSE(driver.getRunningConfig(&nothing, &none));
}

const char SAVED_TEXT[] = "system {\n    host-name sw1;\n}\n";
const char SAVED_XML[] = "\n\n  <configuration><system><host-name>sw1</host-name></system></configuration>\n";

TEST(JuniperConfig, RestoreRequestTakesTheSavedForm)
{
   struct Case
   {
      const char *saved;
      const char *load;
   } cases[] = {
       {SAVED_TEXT, R"(<load-configuration action="override" format="text"><configuration-text>system {
    host-name sw1;
}
</configuration-text></load-configuration>)"},
       {SAVED_XML,
        R"(<load-configuration action="override" format="xml"><configuration><system><host-name>sw1</host-name></system></configuration></load-configuration>)"},
   };
   for (const Case &c : cases)
   {
      DriverTestContext context;
      context.setNetconfReplies({OK, OK, OK, OK, OK});
      std::unique_ptr<ByteStream> saved(Stream(c.saved));
      StringBuffer error;
      std::vector<std::pair<int, int>> progress;
      EXPECT_TRUE(JuniperDriver().restoreConfig(&context, *saved, &error,
                                                [&progress](int done, int total) {
                                                   progress.push_back({done, total});
                                                }))
          << error.cstr();
      ASSERT_EQ(1u, context.netconfBatches.size());
      EXPECT_EQ((std::vector<std::string>{"<lock><target><candidate/></target></lock>", c.load,
                                          "<commit><confirmed/><confirm-timeout>300</confirm-timeout></commit>", "<commit/>",
                                          "<unlock><target><candidate/></target></unlock>"}),
                context.netconfBatches[0]);
      EXPECT_EQ((std::vector<std::pair<int, int>>{{1, 4}, {2, 4}, {3, 4}, {4, 4}}), progress);
   }

   for (const char *unusable : {"  \n\t", "<system>no configuration</system>", "<configuration"})
   {
      DriverTestContext context;
      context.setNetconfReplies({OK});
      std::unique_ptr<ByteStream> saved(Stream(unusable));
      StringBuffer error;
      EXPECT_FALSE(JuniperDriver().restoreConfig(&context, *saved, &error, [](int, int) {})) << unusable;
      EXPECT_STREQ(L"Cannot parse saved configuration", error.cstr()) << unusable;
      EXPECT_TRUE(context.netconfBatches.empty()) << unusable;
   }
}

TEST(JuniperConfig, RestoreStepsAndTheirFailures)
{
   const std::string loadError = "<rpc-reply><rpc-error><error-severity>error</error-severity><error-message>syntax error</error-message>"
                                 "</rpc-error></rpc-reply>";
   const std::string lockError = "<rpc-reply><rpc-error><error-tag>lock-denied</error-tag></rpc-error></rpc-reply>";
   struct Case
   {
      const char *what;
      std::vector<std::string> replies;
      bool restored;
      const wchar_t *error;
      int progressCalls;
      bool discarded;
   } cases[] = {
       {"all five", {OK, OK, OK, OK, OK}, true, L"", 4, false},
       {"unlock fails: only logged", {OK, OK, OK, OK, lockError}, true, L"", 4, false},
       {"lock fails", {lockError, OK, OK, OK, OK}, false, L"Cannot lock candidate datastore: lock-denied", 0, false},
       {"load fails", {OK, loadError, OK, OK, OK}, false, L"Cannot load configuration: syntax error", 1, true},
       {"no fourth reply",
        {OK, OK, OK},
        false,
        L"Device connection lost during \"confirm commit\" operation; device rolls back to previous configuration automatically (confirmed "
        L"commit session closed)",
        3,
        true},
       {"no reply at all", {}, false, L"", 0, false},
   };
   for (const Case &c : cases)
   {
      DriverTestContext context;
      context.setNetconfReplies(c.replies);
      std::unique_ptr<ByteStream> saved(Stream(SAVED_TEXT));
      StringBuffer error;
      int calls = 0;
      bool restored = JuniperDriver().restoreConfig(&context, *saved, &error, [&calls](int, int) { calls++; });
      EXPECT_EQ(c.restored, restored) << c.what;
      if (c.replies.empty())
         EXPECT_STREQ(L"NETCONF access is required for configuration restore", error.cstr()) << c.what;
      else
         EXPECT_STREQ(c.error, error.cstr()) << c.what;
      EXPECT_EQ(c.progressCalls, calls) << c.what;
      bool discarded = context.netconfBatches.size() == 2 && context.netconfBatches[1] == std::vector<std::string>{"<discard-changes/>"};
      EXPECT_EQ(c.discarded, discarded) << c.what;
   }
}
} // namespace
