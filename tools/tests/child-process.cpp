// The tools' test harness: a built tool run as a child with its arguments, input and
// environment, its output and errors read together so that neither pipe can block it.
#include "child-process.h"
#include <gtest/gtest.h>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

std::string ProgramPath(const char *variable)
{
   const char *path = getenv(variable);
   EXPECT_NE(path, nullptr) << variable << " is not set";
   return (path != nullptr) ? path : "";
}

static void ExecChild(const std::string &program, const std::vector<std::string> &args,
                      const std::map<std::string, std::string> &environment, const std::string &workingDirectory)
{
   if (!workingDirectory.empty() && chdir(workingDirectory.c_str()) != 0)
      _exit(127);
   for (const auto &[name, value] : environment)
      setenv(name.c_str(), value.c_str(), 1);
   std::vector<char *> argv;
   argv.push_back(const_cast<char *>(program.c_str()));
   for (const std::string &arg : args)
      argv.push_back(const_cast<char *>(arg.c_str()));
   argv.push_back(nullptr);
   execv(program.c_str(), argv.data());
   _exit(127);
}

// Reads both pipes together so a child that fills one never blocks.
static void Drain(int outFd, int errFd, ChildResult *result)
{
   struct pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
   std::string *sinks[2] = {&result->output, &result->errors};
   int open = 2;
   while (open > 0 && poll(fds, 2, 30000) > 0)
   {
      for (int i = 0; i < 2; i++)
      {
         if (fds[i].fd < 0 || fds[i].revents == 0)
            continue;
         char buffer[4096];
         ssize_t count = read(fds[i].fd, buffer, sizeof(buffer));
         if (count > 0)
         {
            sinks[i]->append(buffer, count);
            continue;
         }
         close(fds[i].fd);
         fds[i].fd = -1;
         open--;
      }
   }
   for (const struct pollfd &fd : fds)
      if (fd.fd >= 0)
         close(fd.fd);
}

ChildResult RunChild(const std::string &program, const std::vector<std::string> &args, const std::string &input,
                     const std::map<std::string, std::string> &environment, const std::string &workingDirectory)
{
   int in[2], out[2], err[2];
   EXPECT_EQ(pipe2(in, O_CLOEXEC), 0);
   EXPECT_EQ(pipe2(out, O_CLOEXEC), 0);
   EXPECT_EQ(pipe2(err, O_CLOEXEC), 0);
   pid_t pid = fork();
   if (pid == 0)
   {
      dup2(in[0], STDIN_FILENO);
      dup2(out[1], STDOUT_FILENO);
      dup2(err[1], STDERR_FILENO);
      ExecChild(program, args, environment, workingDirectory);
   }
   close(in[0]);
   close(out[1]);
   close(err[1]);
   EXPECT_EQ(write(in[1], input.data(), input.size()), static_cast<ssize_t>(input.size()));
   close(in[1]);

   ChildResult result{-1, "", ""};
   Drain(out[0], err[0], &result);
   int status;
   waitpid(pid, &status, 0);
   result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
   return result;
}
