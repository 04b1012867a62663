// The launcher tests' harness: a server process of the build in a test's own folder, its output
// read as it comes, its input, signals and exit, and the folder with its files.
#include "orvaned-process.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

TestFolder::TestFolder()
{
   // mkdtemp replaces the X's in place, so the template must be a writable array, not a string
   // literal.
   char folder[] = "/tmp/orvaned-test.XXXXXX";
   m_path = mkdtemp(folder);
}

TestFolder::~TestFolder()
{
   std::filesystem::remove_all(m_path);
}

std::string TestFolder::writeFile(const std::string &name, const std::string &content) const
{
   // The temporary stream is destroyed at the end of this statement, which flushes and closes the
   // file before its path is handed on.
   std::ofstream(path(name), std::ios::binary) << content;
   return path(name);
}

std::string TestFolder::writeScript(const std::string &name, const std::string &body) const
{
   std::string file = writeFile(name, "#!/bin/sh\n" + body);
   // The stream creates files without execute permission, and execv would refuse such a script.
   chmod(file.c_str(), 0755);
   return file;
}

std::string ReadFile(const std::string &path)
{
   // A file that cannot be opened gives an empty string, so WaitForFileText can start polling
   // before the file exists.
   std::ifstream in(path, std::ios::binary);
   std::stringstream text;
   text << in.rdbuf();
   return text.str();
}

bool WaitForFileText(const std::string &path, const std::string &text, int timeoutSeconds)
{
   auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
   while (ReadFile(path).find(text) == std::string::npos)
   {
      if (std::chrono::steady_clock::now() > deadline)
         return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
   }
   return true;
}

OrvanedProcess::OrvanedProcess(const std::vector<std::string> &arguments, const TestFolder &folder, const Environment &environment,
                               const std::string &program)
{
   int inputPipe[2], outputPipe[2];
   // Close-on-exec keeps these descriptors out of other children: a stray copy of the input's
   // write end would hold back the end of input. The copies dup2 makes lose the flag and survive
   // execv.
   if (pipe2(inputPipe, O_CLOEXEC) != 0 || pipe2(outputPipe, O_CLOEXEC) != 0)
   {
      ADD_FAILURE() << "cannot create pipes";
      return;
   }
   std::vector<std::string> args{program};
   args.insert(args.end(), arguments.begin(), arguments.end());
   std::vector<char *> argv;
   // args must be complete by now: argv points into its strings, and growing the vector could move
   // them.
   for (std::string &a : args)
      argv.push_back(a.data());
   argv.push_back(nullptr);
   std::string configFolder = folder.path();

   m_pid = fork();
   if (m_pid == 0)
   {
      dup2(inputPipe[0], STDIN_FILENO);
      dup2(outputPipe[1], STDOUT_FILENO);
      dup2(outputPipe[1], STDERR_FILENO);
      unsetenv("ORVANED_CONFIG");
      setenv("ORVANE_CONFDIR", configFolder.c_str(), 1);
      // Applied last, so an entry may replace even ORVANE_CONFDIR. putenv keeps the pointer
      // itself, which stays valid up to the execv that follows.
      for (const std::string &e : environment)
         putenv(const_cast<char *>(e.c_str()));
      execv(argv[0], argv.data());
      // Reached only when execv fails. _exit skips the exit handlers and stream buffers copied
      // from the test program; the test sees exit code 127.
      _exit(127);
   }
   close(inputPipe[0]);
   // While the parent held this write end, the reader would never see the end of the output.
   close(outputPipe[1]);
   m_input = inputPipe[1];
   m_reader = std::thread(&OrvanedProcess::readOutput, this, outputPipe[0]);
}

OrvanedProcess::~OrvanedProcess()
{
   closeInput();
   // An exit code of -1 means the child has not been reaped, so its id is still its own. The check
   // for a positive id matters too: kill with -1 addresses every process it may signal.
   if (m_pid > 0 && m_exitCode == -1)
   {
      kill(m_pid, SIGKILL);
      waitpid(m_pid, nullptr, 0);
   }
   // Joined after the kill, because the reader returns only once the output pipe is closed.
   if (m_reader.joinable())
      m_reader.join();
}

void OrvanedProcess::readOutput(int fd)
{
   char buffer[4096];
   ssize_t n;
   // The blocking read runs without the lock, so output() and waitForOutput are not held up; a
   // read interrupted by a signal is repeated.
   while ((n = read(fd, buffer, sizeof(buffer))) > 0 || (n < 0 && errno == EINTR))
   {
      if (n <= 0)
         continue;
      std::lock_guard<std::mutex> guard(m_lock);
      m_output.append(buffer, static_cast<size_t>(n));
      m_changed.notify_all();
   }
   close(fd);
   std::lock_guard<std::mutex> guard(m_lock);
   m_outputClosed = true;
   m_changed.notify_all();
}

bool OrvanedProcess::waitForOutput(const std::string &text, int timeoutSeconds)
{
   std::unique_lock<std::mutex> guard(m_lock);
   // The wait also ends when the output closes, so a child that died early does not cost the whole
   // time-out. The second search tells the two cases apart.
   return m_changed.wait_for(guard, std::chrono::seconds(timeoutSeconds),
                             [&] { return m_output.find(text) != std::string::npos || m_outputClosed; }) &&
          m_output.find(text) != std::string::npos;
}

std::string OrvanedProcess::output() const
{
   std::lock_guard<std::mutex> guard(m_lock);
   return m_output;
}

void OrvanedProcess::sendLine(const std::string &line)
{
   ASSERT_TRUE(offerLine(line)) << "the process no longer reads its input: " << strerror(errno);
}

bool OrvanedProcess::offerLine(const std::string &line)
{
   std::string text = line + "\n";
   return write(m_input, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

void OrvanedProcess::closeInput()
{
   if (m_input != -1)
      close(m_input);
   // Makes a repeated call harmless, such as the destructor's after RunOrvaned's; the old number
   // may by then belong to another descriptor.
   m_input = -1;
}

void OrvanedProcess::sendSignal(int signal)
{
   ASSERT_EQ(kill(m_pid, signal), 0);
}

int OrvanedProcess::waitForExit(int timeoutSeconds)
{
   if (m_exitCode != -1)
      return m_exitCode;
   auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
   for (;;)
   {
      int status;
      pid_t rc = waitpid(m_pid, &status, WNOHANG);
      if (rc == m_pid)
      {
         // Exit code 3 stays 3, while an end by SIGTERM (15) becomes 143, as a shell reports it.
         m_exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
         // Joining here lets the reader drain the pipe first, so output() is complete once the
         // exit code is returned.
         if (m_reader.joinable())
            m_reader.join();
         return m_exitCode;
      }
      // m_exitCode stays -1, so a caller may wait again and the destructor still kills the
      // process.
      if (std::chrono::steady_clock::now() > deadline)
         return -1;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
   }
}

RunResult RunOrvaned(const std::vector<std::string> &arguments, const TestFolder &folder, const Environment &environment,
                     const std::string &program)
{
   OrvanedProcess process(arguments, folder, environment, program);
   process.closeInput();
   int exitCode = process.waitForExit();
   EXPECT_NE(exitCode, -1) << program << " did not end: " << process.output();
   return RunResult{exitCode, process.output()};
}
