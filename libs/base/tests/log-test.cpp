// The logger: UTF-8 lines with severity and tag, JSON and the background writer, size and daily
// rotation with the hook, debug levels by dotted tag prefix, filtering and the console echo.
#include <gtest/gtest.h>
#include "ovinit.h"
#include "ovlog.h"

#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// A fresh folder per test and a logger returned to its defaults afterwards.
class LogTest : public ::testing::Test
{
protected:
   // Set by SetUp and used by the path and listing helpers; empty until then.
   std::string m_dir;

   void SetUp() override
   {
      InitOrvaneProcess(false, false);
      // mkdtemp writes the generated name over the X characters, so this has to be an array that
      // can be changed.
      char pattern[] = "/tmp/ovlog-test-XXXXXX";
      ASSERT_NE(mkdtemp(pattern), nullptr);
      m_dir = pattern;
   }

   void TearDown() override
   {
      // Closing comes first, so that nothing more is written while the settings are reset and the
      // files deleted.
      ovlog_close();
      ovlog_set_rotation_policy(OVLOG_ROTATION_BY_SIZE, 16 * 1024 * 1024, 4, nullptr);
      ovlog_set_rotation_hook(nullptr);
      ovlog_set_debug_writer(nullptr);
      ovlog_set_console_writer(nullptr);
      // The logger's settings belong to the process, not to the fixture, so a level left behind
      // would change what the next test sees. A level of -1 removes the tag's own setting.
      for (const auto &tag : ovlog_get_all_debug_tags())
         ovlog_set_debug_level_tag(tag.tag.cstr(), -1);
      ovlog_set_debug_level(0);
      for (const std::string &name : files())
         unlink((m_dir + "/" + name).c_str());
      rmdir(m_dir.c_str());
   }

   std::string path(const char *name) const { return m_dir + "/" + name; }

   // Sorted, because the folder is read in no fixed order and the tests compare names by position.
   // A current file such as "size.log" sorts before its history, whose names extend it.
   std::vector<std::string> files() const
   {
      std::vector<std::string> names;
      DIR *d = opendir(m_dir.c_str());
      while (struct dirent *e = readdir(d))
         if (e->d_name[0] != '.')
            names.push_back(e->d_name);
      closedir(d);
      std::sort(names.begin(), names.end());
      return names;
   }

   static std::string read(const std::string &file)
   {
      std::ifstream in(file);
      std::stringstream content;
      content << in.rdbuf();
      return content.str();
   }

   // A failed assertion in here ends this helper but not the calling test, which then goes on
   // without a log file.
   void open(const char *name, uint32_t flags = 0)
   {
      String wide(path(name).c_str());
      ASSERT_TRUE(ovlog_open(wide.cstr(), flags));
   }
};

// The file is read after ovlog_close(), when the lines have reached it.
TEST_F(LogTest, WritesUtf8LinesWithSeverityTagAndMessage)
{
   open("server.log");
   // Mixes a wide and a narrow argument in one wide format; both must end up as UTF-8 in the file.
   ovlog_write_tag(OVLOG_ERROR, L"db", L"Cannot connect to %ls (%s)", L"Zürich", "Grüße");
   ovlog_write_tag(OVLOG_WARNING, L"poll.status", L"warned");
   ovlog_write(OVLOG_INFO, L"untagged %d", 42);
   ovlog_close();

   std::string text = read(path("server.log"));
   EXPECT_NE(text.find("*E*"), std::string::npos);
   // The tag is padded to 20 characters within the brackets: "db" is followed by 18 blanks,
   // "poll.status" by 9.
   EXPECT_NE(text.find("[db                  ] Cannot connect to Zürich (Grüße)\n"), std::string::npos);
   EXPECT_NE(text.find("*W*"), std::string::npos);
   EXPECT_NE(text.find("[poll.status         ] warned\n"), std::string::npos);
   EXPECT_NE(text.find("untagged 42\n"), std::string::npos);
   // One line for each write, so opening and closing the log add none of their own.
   EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3);
}

TEST_F(LogTest, JsonAndBackgroundWriterKeepEveryLine)
{
   open("bg.log", OVLOG_BACKGROUND_WRITER | OVLOG_JSON_FORMAT);
   // The quotes in the text force the JSON form to escape them.
   for (int i = 0; i < 500; i++)
      ovlog_write_tag(OVLOG_INFO, L"bg", L"line \"%d\"", i);
   ovlog_close(); // flushes what the writer thread has not written yet

   std::string text = read(path("bg.log"));
   EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 500);
   EXPECT_NE(text.find("\"severity\":\"info\""), std::string::npos);
   // In the file the last message reads line \"499\", with the backslashes that JSON needs.
   EXPECT_NE(text.find("\"message\":\"line \\\"499\\\"\""), std::string::npos);
}

TEST_F(LogTest, SizeRotationKeepsHistorySize)
{
   // A limit of 2048 bytes and two history files. The 200 messages alone are 34 characters each,
   // 6800 in all and more than three full files hold, so the oldest lines have to be dropped.
   ASSERT_TRUE(ovlog_set_rotation_policy(OVLOG_ROTATION_BY_SIZE, 2048, 2, nullptr));
   open("size.log");
   for (int i = 0; i < 200; i++)
      ovlog_write_tag(OVLOG_INFO, L"rotate", L"line %03d of the size rotation test", i);
   ovlog_close();

   EXPECT_EQ(files(), (std::vector<std::string>{"size.log", "size.log.0", "size.log.1"}));
   // No line lost at the seam: the current file goes on where the newest history file ends.
   std::string current = read(path("size.log"));
   std::string newest = read(path("size.log.0"));
   // Moves five characters past the last "line " to the digits; atoi reads them in decimal despite
   // leading zeros, so 057 is 57.
   int lastOfNewest = atoi(newest.c_str() + newest.rfind("line ") + 5);
   int firstOfCurrent = atoi(current.c_str() + current.find("line ") + 5);
   EXPECT_EQ(firstOfCurrent, lastOfNewest + 1);
   EXPECT_NE(current.find("line 199"), std::string::npos);
}

// Both rotations get the same suffix, as the pattern yields just the year. The second history file
// must then take "-1" instead of replacing the first.
TEST_F(LogTest, ForcedDailyRotationNeverOverwritesAndCallsHook)
{
   // Static, so that the hook can count without capturing anything, and reset because it outlives
   // the test body.
   static int s_hookCalls;
   s_hookCalls = 0;
   ovlog_set_rotation_hook([] {
      s_hookCalls++;
      // The hook itself writes to the log, so the logger has to accept a write from within its own
      // rotation, and the line must land in the new file.
      ovlog_write_tag(OVLOG_INFO, L"startup", L"header of a new file");
   });
   ASSERT_TRUE(ovlog_set_rotation_policy(OVLOG_ROTATION_DAILY, 0, 5, L"day%Y"));
   open("daily.log");
   ovlog_write(OVLOG_INFO, L"first");
   ASSERT_TRUE(ovlog_rotate());
   ovlog_write(OVLOG_INFO, L"second");
   ASSERT_TRUE(ovlog_rotate());
   ovlog_close();

   // Called once for each rotation, not for the opening of the log.
   EXPECT_EQ(s_hookCalls, 2);
   std::vector<std::string> names = files();
   // Stops here on a wrong count, because the names are indexed next.
   ASSERT_EQ(names.size(), 3u);
   // The year is taken from the file name, so the test does not have to ask the clock.
   std::string year = names[1].substr(strlen("daily.log.day"), 4);
   EXPECT_EQ(names[1], "daily.log.day" + year);
   EXPECT_EQ(names[2], "daily.log.day" + year + "-1");
   EXPECT_NE(read(path(names[1].c_str())).find("first"), std::string::npos);
   EXPECT_NE(read(path(names[2].c_str())).find("second"), std::string::npos);
   EXPECT_NE(read(path("daily.log")).find("header of a new file"), std::string::npos);
}

TEST_F(LogTest, RotationPolicyRejectsValuesOutOfRange)
{
   // An unknown mode, a size limit that is too small and a negative history count are refused in
   // turn. With rotation disabled, zeros are accepted.
   EXPECT_FALSE(ovlog_set_rotation_policy(3, 1 << 20, 4, nullptr));
   EXPECT_FALSE(ovlog_set_rotation_policy(OVLOG_ROTATION_BY_SIZE, 100, 4, nullptr));
   EXPECT_FALSE(ovlog_set_rotation_policy(OVLOG_ROTATION_BY_SIZE, 1 << 20, -1, nullptr));
   EXPECT_TRUE(ovlog_set_rotation_policy(OVLOG_ROTATION_DISABLED, 0, 0, nullptr));
   EXPECT_FALSE(ovlog_rotate()); // no log file open
}

TEST_F(LogTest, TagLevelsFollowTheDottedPrefixRule)
{
   ovlog_set_debug_level(3);
   ovlog_set_debug_level_tag(L"db", 5);
   ovlog_set_debug_level_tag(L"db.query", 1);
   ovlog_set_debug_level_tag(L"poll.status", 0);
   struct
   {
      const wchar_t *tag;
      int level;
   } cases[] = {
      {L"db", 5},          {L"db.writer", 5},   {L"db.query", 1},  {L"db.query.trace", 1},
      {L"dbx", 3},         {L"poll", 3},        {L"poll.status", 0}, {L"poll.conf", 3},
   };
   for (const auto &c : cases)
      EXPECT_EQ(ovlog_get_debug_level_tag(c.tag), c.level) << c.tag;

   ovlog_set_debug_level_tag(L"db.query", -1); // back to following its parent
   EXPECT_EQ(ovlog_get_debug_level_tag(L"db.query"), 5);
   // What remains is db and poll.status: a level of 0 is a setting like others, while -1 has
   // removed db.query.
   EXPECT_EQ(ovlog_get_all_debug_tags().size(), 2u);
}

// The level is read in C notation: 0x7 is 7 and 010 is octal 8, while decimal 10 is refused as out
// of range. Blanks around the tag are dropped, and a missing tag, colon or number makes the text
// invalid.
TEST_F(LogTest, NarrowTagAndLevelForm)
{
   struct
   {
      const char *text;
      bool valid;
      const wchar_t *tag;
      int level;
   } cases[] = {
      {"poll.status:6", true, L"poll.status", 6}, {"db:0x7", true, L"db", 7}, {" obj :010", true, L"obj", 8},
      {"nocolon", false, nullptr, 0},             {":5", false, nullptr, 0},  {"db:", false, nullptr, 0},
      {"db:x", false, nullptr, 0},                {"db:10", false, nullptr, 0},
   };
   for (const auto &c : cases)
   {
      EXPECT_EQ(ovlog_set_debug_level_tag(c.text), c.valid) << c.text;
      if (c.valid)
      {
         EXPECT_EQ(ovlog_get_debug_level_tag(c.tag), c.level) << c.text;
      }
   }
}

// Kept outside the fixture because the writer is a plain function without a pointer to the test;
// each use has to clear it first.
static std::vector<std::wstring> s_debugLines;
static void CaptureDebug(const wchar_t *tag, const wchar_t *format, va_list args)
{
   StringBuffer line;
   // An untagged line arrives with a null tag, shown here as "-".
   line.append((tag != nullptr) ? tag : L"-").append(L": ");
   line.appendFormattedStringV(format, args);
   s_debugLines.push_back(line.cstr());
}

// The general level is 2, and one tunnel object has its own level 7. The dropped lines carry an
// argument that cannot be read, so the level check must come before any formatting.
TEST_F(LogTest, DebugLinesAreFilteredBeforeFormatting)
{
   s_debugLines.clear();
   ovlog_set_debug_writer(CaptureDebug);
   ovlog_set_debug_level(2);
   ovlog_set_debug_level_tag(L"agent.tunnel.17", 7);
   open("debug.log");

   ovlog_debug_tag(L"obj", 2, L"kept %d", 1);
   // Formatting a filtered line would read this bogus pointer and crash.
   ovlog_debug_tag(L"obj", 3, L"dropped %ls", reinterpret_cast<const wchar_t *>(1));
   ovlog_debug(1, L"untagged");
   // The object's number is joined to the tag for the level lookup, agent.tunnel.17 here, but the
   // writer receives the tag without it. Tunnel 18 has no setting, falls back to level 2 and is
   // dropped.
   ovlog_debug_tag_object(L"agent.tunnel", 17, 7, L"tunnel %u", 17u);
   ovlog_debug_tag_object(L"agent.tunnel", 18, 7, L"dropped %ls", reinterpret_cast<const wchar_t *>(1));
   ovlog_close();

   EXPECT_EQ(s_debugLines, (std::vector<std::wstring>{L"obj: kept 1", L"-: untagged", L"agent.tunnel: tunnel 17"}));
   std::string text = read(path("debug.log"));
   // The debug writer comes in addition to the log file, which holds the same three lines.
   EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3);
   EXPECT_NE(text.find("*D*"), std::string::npos);
}

static std::vector<std::wstring> s_consoleLines;
// Receives a format with its arguments, not a finished line, so it has to format before it can
// store the text.
static void CaptureConsole(const wchar_t *format, ...)
{
   StringBuffer line;
   va_list args;
   va_start(args, format);
   line.appendFormattedStringV(format, args);
   va_end(args);
   s_consoleLines.push_back(line.cstr());
}

TEST_F(LogTest, ConsoleEchoGoesToTheConsoleWriter)
{
   s_consoleLines.clear();
   ovlog_set_console_writer(CaptureConsole);
   open("console.log", OVLOG_PRINT_TO_CONSOLE);
   ovlog_write_tag(OVLOG_INFO, L"startup", L"Server started");
   ovlog_close();
   // The whole line arrives in one call, including its line feed. The count must hold before the
   // first element is read.
   ASSERT_EQ(s_consoleLines.size(), 1u);
   EXPECT_NE(s_consoleLines[0].find(L"[startup             ] Server started\n"), std::wstring::npos);
}
