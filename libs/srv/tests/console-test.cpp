// Consoles: the buffer console drops colour sequences and keeps concurrent texts whole, output
// is cut at the buffer, and debug lines reach the console, the log and a socket peer.
#include <ovcp-fields.h>
#include <ovcp-receiver.h>
#include <ovcp.h>
#include <ovlog.h>
#include <ovsrvbufferconsole.h>
#include <ovsrvsocketconsole.h>

#include <gtest/gtest.h>

#include "debug-capture.h"

#include <memory>
#include <string>
#include <thread>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

static std::wstring Output(const StringBufferConsole &console)
{
   return std::wstring(console.getOutput().cstr());
}

struct EscapeCase
{
   std::vector<const wchar_t *> writes;
   const wchar_t *collected;
};

TEST(StringBufferConsole, CollectsTextWithoutEscapeSequences)
{
   const EscapeCase cases[] = {
      {{L"ab", L"\x1b[1;31m", L"cd", L"\x1b[0m"}, L"abcd"},
      {{L"ab\x1b[1;31mcd\x1b[0m"}, L"abcd"},
      {{L"ab\x1b[1;31cd", L"ef"}, L"abef"},
      {{L"a\x1bXb"}, L"aXb"},
      {{L"tail\x1b"}, L"tail"},
      {{L"line 1\n", L"line 2\n"}, L"line 1\nline 2\n"},
   };
   for (const EscapeCase &c : cases)
   {
      StringBufferConsole console;
      for (const wchar_t *text : c.writes)
         console.write(text);
      EXPECT_EQ(Output(console), c.collected) << c.collected;
   }
}

TEST(StringBufferConsole, IsRemoteAndKeepsConcurrentTextsWhole)
{
   StringBufferConsole console;
   EXPECT_TRUE(console.isRemote());
   const std::wstring piece(100, L'x');
   std::vector<std::thread> writers;
   for (int i = 0; i < 4; i++)
      writers.emplace_back([&] {
         for (int n = 0; n < 200; n++)
            console.printf(L"[%ls]", piece.c_str());
      });
   for (std::thread &writer : writers)
      writer.join();
   std::wstring output = Output(console);
   ASSERT_EQ(output.size(), 4u * 200u * (piece.size() + 2));
   for (size_t offset = 0; offset < output.size(); offset += piece.size() + 2)
      EXPECT_EQ(output.substr(offset, piece.size() + 2), L"[" + piece + L"]");
}

TEST(ServerConsole, PrintfCutsOverlongOutput)
{
   StringBufferConsole console;
   const std::wstring longText(20000, L'a');
   console.printf(L"%ls", longText.c_str());
   EXPECT_EQ(Output(console), longText.substr(0, 16383));
}

// Remembers each write apart, so the pieces a caller hands over show.
class RecordingConsole : public ServerConsole
{
 public:
   RecordingConsole() : ServerConsole(true) {}
   void write(const wchar_t *text) override { writes.emplace_back(text); }
   std::vector<std::wstring> writes;
};

class DebugLog : public DebugLineCapture
{
 protected:
   DebugLog() : DebugLineCapture(L"test.console") {}
};

TEST_F(DebugLog, ConsoleDebugPrintfWritesTextAndLineEndWhateverTheLevel)
{
   ovlog_set_debug_level_tag(L"test.console", 0);
   RecordingConsole console;
   ConsoleDebugPrintf(&console, L"test.console", 5, L"moved %d of %ls", 3, L"ten");
   EXPECT_EQ(console.writes, (std::vector<std::wstring>{L"moved 3 of ten", L"\n"}));
   EXPECT_TRUE(lines.empty());
}

TEST_F(DebugLog, ConsoleDebugPrintfLogsWithAndWithoutConsole)
{
   ovlog_set_debug_level_tag(L"test.console", 6);
   RecordingConsole console;
   ConsoleDebugPrintf(&console, L"test.console", 5, L"moved %d of %ls", 3, L"ten");
   ConsoleDebugPrintf(nullptr, L"test.console", 5, L"left %d", 7);
   EXPECT_EQ(lines, (std::vector<std::wstring>{L"moved 3 of ten", L"left 7"}));
   EXPECT_EQ(console.writes.size(), 2u);
}

TEST(SocketConsole, ConsoleDebugPrintfSendsTextAndLineEndAsTwoMessages)
{
   int fds[2];
   ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
   SocketConsole console(fds[0], 0x1234);
   ConsoleDebugPrintf(&console, L"test.console", 9, L"step %d", 2);

   SocketMessageReceiver receiver(fds[1], 4096, 65536);
   for (const wchar_t *expected : {L"step 2", L"\n"})
   {
      MessageReceiverResult result;
      std::unique_ptr<OVCPMessage> message(receiver.readMessage(5000, &result));
      ASSERT_EQ(result, MSGRECV_SUCCESS);
      EXPECT_EQ(message->getCode(), 0x1234);
      EXPECT_EQ(message->getId(), 0u);
      wchar_t text[64];
      EXPECT_STREQ(message->getFieldAsString(VID_MESSAGE, text, 64), expected);
   }
   close(fds[0]);
   close(fds[1]);
}
