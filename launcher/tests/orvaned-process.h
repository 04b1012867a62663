// The server executable as operators run it: a child process with its own
// standard input, output and environment, started in a test's own folder so
// no file of the machine is read or written. Waits are for conditions (a
// text on the output or in a file, the end of the process); their time-outs
// only guard against a hang.
#pragma once

#include <condition_variable>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <thread>
#include <vector>

// A folder under /tmp, removed with everything in it at the end.
class TestFolder
{
   std::string m_path;

 public:
   TestFolder();
   ~TestFolder();
   TestFolder(const TestFolder &) = delete;
   TestFolder &operator=(const TestFolder &) = delete;

   const std::string &path() const { return m_path; }
   std::string path(const std::string &name) const { return m_path + "/" + name; }
   // Writes the file and returns its path.
   std::string writeFile(const std::string &name, const std::string &content) const;
   // Writes an executable shell script and returns its path.
   std::string writeScript(const std::string &name, const std::string &body) const;
};

std::string ReadFile(const std::string &path);
// Polls the file until it holds the text; false after the time-out.
bool WaitForFileText(const std::string &path, const std::string &text, int timeoutSeconds = 60);

// Guard against a hang, never a measure of speed.
constexpr int PROCESS_TIMEOUT_SECONDS = 120;

struct RunResult
{
   int exitCode;       // 128 + signal when a signal ended it
   std::string output; // standard output and standard error together
};

// Environment entries "NAME=value" that the child gets besides the test's own.
using Environment = std::vector<std::string>;

// A running orvaned. The destructor kills a process that still runs.
class OrvanedProcess
{
   pid_t m_pid = -1;
   int m_input = -1;
   int m_exitCode = -1;
   std::thread m_reader;
   mutable std::mutex m_lock;
   std::condition_variable m_changed;
   std::string m_output;
   bool m_outputClosed = false;

   void readOutput(int fd);

 public:
   // The configuration folder is the given folder, so no file of the machine
   // is found. Another program of the build can stand in for orvaned.
   OrvanedProcess(const std::vector<std::string> &arguments, const TestFolder &folder, const Environment &environment = {},
                  const std::string &program = ORVANED_PATH);
   ~OrvanedProcess();
   OrvanedProcess(const OrvanedProcess &) = delete;
   OrvanedProcess &operator=(const OrvanedProcess &) = delete;

   pid_t pid() const { return m_pid; }
   // True once the output holds the text.
   bool waitForOutput(const std::string &text, int timeoutSeconds = PROCESS_TIMEOUT_SECONDS);
   std::string output() const;
   void sendLine(const std::string &line);
   // As sendLine, for a process that may end by itself at any moment: false
   // when it no longer reads its input.
   bool offerLine(const std::string &line);
   void closeInput();
   void sendSignal(int signal);
   // The exit code, or -1 when the process still runs after the time-out.
   int waitForExit(int timeoutSeconds = PROCESS_TIMEOUT_SECONDS);
};

// Runs orvaned (or the program) with empty standard input until it ends.
RunResult RunOrvaned(const std::vector<std::string> &arguments, const TestFolder &folder, const Environment &environment = {},
                     const std::string &program = ORVANED_PATH);
