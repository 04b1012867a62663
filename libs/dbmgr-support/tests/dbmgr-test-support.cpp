// The support tests' fixtures: a fresh database installed as the tool's connection, a
// pseudo-terminal that captures standard output and feeds keys, and input piped from a text.
#include "dbmgr-test-support.h"
#include <ovunicode.h>
#include <cstdio>
#include <fstream>
#include <map>
#include <poll.h>
#include <pty.h>
#include <stdio_ext.h>
#include <termios.h>
#include <unistd.h>

// A private database becomes the tool's global connection for each test, and standard input and
// output can be swapped for a pseudo-terminal or a pipe. Each swap keeps the original descriptor
// and puts it back later, so swaps of the same stream must end in reverse order. TerminalCapture
// drains the terminal on a second thread until it sees the marker written by take(); without that
// thread, long output would fill the terminal's buffer and block the test.
static const wchar_t *TEST_SCHEMA = L"dbmgr_support_test";

void DBMgrTest::SetUp()
{
   g_dbHandle = ConnectPrivateTestDatabase(GetParam(), TEST_SCHEMA);
   ASSERT_NE(g_dbHandle, nullptr);
   g_dbSyntax = (GetParam() == Backend::SQLite) ? DB_SYNTAX_SQLITE : DB_SYNTAX_PGSQL;
   g_ignoreErrors = false;
   SetQueryTraceMode(false);
}

void DBMgrTest::TearDown()
{
   // GoogleTest calls TearDown even when SetUp failed, so there may be no connection to close.
   if (g_dbHandle != nullptr)
      DBDisconnect(g_dbHandle);
   g_dbHandle = nullptr;
   g_dbSyntax = DB_SYNTAX_UNKNOWN;
   g_ignoreErrors = false;
   SetQueryTraceMode(false);
}

std::string DBMgrTest::value(const wchar_t *sql)
{
   db_result_t *result = DBSelect(g_dbHandle, sql);
   if (result == nullptr)
      return "<fail>";
   std::string text = (DBGetNumRows(result) > 0) ? Narrow(DBGetFieldAsString(result, 0, 0)) : "<none>";
   DBFreeResult(result);
   return text;
}

void DBMgrTest::setSchemaVersion(int major, int minor)
{
   // var_name is the primary key, so setting a version again would fail if the old rows stayed.
   exec(L"DELETE FROM metadata WHERE var_name IN ('SchemaVersionMajor','SchemaVersionMinor')");
   exec(String::format(L"INSERT INTO metadata (var_name,var_value) VALUES ('SchemaVersionMajor','%d')", major));
   exec(String::format(L"INSERT INTO metadata (var_name,var_value) VALUES ('SchemaVersionMinor','%d')", minor));
}

static const char END_MARKER[] = "\x01<end of capture>\x01";

TerminalCapture::TerminalCapture(bool feedInput)
{
   int slave;
   if (openpty(&m_master, &slave, nullptr, nullptr, nullptr) != 0)
   {
      ADD_FAILURE() << "no pseudo-terminal";
      return;
   }
   // Raw: line feeds stay line feeds and input is not echoed into the output.
   struct termios tio;
   tcgetattr(slave, &tio);
   cfmakeraw(&tio);
   tcsetattr(slave, TCSANOW, &tio);
   // Text buffered earlier must go to the real output, not into the capture.
   fflush(stdout);
   m_savedOut = dup(STDOUT_FILENO);
   dup2(slave, STDOUT_FILENO);
   if (feedInput)
   {
      m_savedIn = dup(STDIN_FILENO);
      dup2(slave, STDIN_FILENO);
   }
   // The duplicates made above keep the terminal open.
   close(slave);
   m_reader = std::thread([this] {
      char buffer[4096];
      // The whole text is searched each time, because the marker may arrive split over two reads.
      while (m_output.find(END_MARKER) == std::string::npos)
      {
         struct pollfd pfd = {m_master, POLLIN, 0};
         if (poll(&pfd, 1, 10000) <= 0)
            break; // failure guard: the marker never came
         ssize_t n = read(m_master, buffer, sizeof(buffer));
         if (n <= 0)
            break;
         m_output.append(buffer, static_cast<size_t>(n));
      }
   });
}

void TerminalCapture::type(const char *keys)
{
   ASSERT_EQ(write(m_master, keys, strlen(keys)), static_cast<ssize_t>(strlen(keys)));
}

std::string TerminalCapture::take()
{
   // Already taken, or never redirected. This lets the destructor call take() again after a test
   // has done so.
   if (m_savedOut < 0)
      return std::string();
   // The marker bypasses the stdio buffer, so buffered text has to go first; otherwise it would
   // land behind the marker and be cut off.
   fflush(stdout);
   ssize_t written = write(STDOUT_FILENO, END_MARKER, strlen(END_MARKER));
   (void)written;
   // m_output is shared without a lock and may be read only after the reader has ended.
   m_reader.join();
   dup2(m_savedOut, STDOUT_FILENO);
   close(m_savedOut);
   m_savedOut = -1;
   if (m_savedIn >= 0)
   {
      dup2(m_savedIn, STDIN_FILENO);
      close(m_savedIn);
      m_savedIn = -1;
   }
   size_t end = m_output.find(END_MARKER);
   return (end == std::string::npos) ? m_output : m_output.substr(0, end);
}

TerminalCapture::~TerminalCapture()
{
   // Also joins the reader; destroying a running std::thread would end the program.
   take();
   if (m_master >= 0)
      close(m_master);
}

PipedInput::PipedInput(const char *text)
{
   int fds[2];
   EXPECT_EQ(pipe(fds), 0);
   // Nobody reads yet, so the text must fit into the pipe's buffer or this write would block.
   ssize_t written = write(fds[1], text, strlen(text));
   EXPECT_EQ(written, static_cast<ssize_t>(strlen(text)));
   // With the write end closed, the reader sees the end of input right after the text.
   close(fds[1]);
   m_savedIn = dup(STDIN_FILENO);
   dup2(fds[0], STDIN_FILENO);
   close(fds[0]);
   // stdin remains the same stream object, so characters read ahead and an end-of-file mark from
   // earlier input must be dropped.
   __fpurge(stdin);
   clearerr(stdin);
}

PipedInput::~PipedInput()
{
   dup2(m_savedIn, STDIN_FILENO);
   close(m_savedIn);
   __fpurge(stdin);
   clearerr(stdin);
}
