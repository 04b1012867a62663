// A second process reading what this one stored: a forked child with its own database connection
// runs the load and hands its text back through a pipe.
#include "second-process.h"

#include "core-db-environment.h"

#include <sys/wait.h>
#include <unistd.h>

namespace
{
// Runs the load in a forked child and collects its text in the parent. The child connects, loads,
// writes to the pipe and exits; the parent reads to the end of the pipe, then checks the exit
// code.
std::string LoadOnOwnConnection(const std::function<std::string(db_handle_t *hdb)> &load, const std::wstring &schema)
{
   ConnectionFacts facts = TestConnectionFacts(CurrentBackend());
   db_handle_t *hdb = DBConnect(TestDriver(CurrentBackend()), facts.server.c_str(), facts.database.c_str(), facts.login.c_str(), L"",
                                schema.empty() ? nullptr : schema.c_str(), nullptr);
   if (hdb == nullptr)
      return "<no connection>";
   std::string text = load(hdb);
   DBDisconnect(hdb);
   return text;
}

std::string ReadAll(int fd)
{
   std::string text;
   char buffer[4096];
   ssize_t bytes;
   while ((bytes = read(fd, buffer, sizeof(buffer))) > 0)
      text.append(buffer, static_cast<size_t>(bytes));
   return text;
}
} // namespace

std::string LoadInSecondProcess(const std::function<std::string(db_handle_t *hdb)> &load)
{
   // Built before the fork, since getpid() in the child would give a different number and so a
   // different schema.
   std::wstring schema = (CurrentBackend() == Backend::PostgreSQL) ? L"ovcore_test_" + std::to_wstring(getpid()) : L"";
   int channel[2];
   if (pipe(channel) != 0)
      return "<no pipe>";
   pid_t child = fork();
   if (child == 0)
   {
      close(channel[0]);
      std::string text = LoadOnOwnConnection(load, schema);
      ssize_t written = write(channel[1], text.data(), text.size());
      // Leaves without running the exit handlers and static destructors copied from the parent.
      _exit(written == static_cast<ssize_t>(text.size()) ? 0 : 1);
   }
   // While the parent holds a write end, its own read would not see the end of the pipe.
   close(channel[1]);
   // Read before waiting: a child with more text than the pipe holds blocks until someone reads.
   std::string text = ReadAll(channel[0]);
   close(channel[0]);
   int status = 0;
   waitpid(child, &status, 0);
   return (WIFEXITED(status) && WEXITSTATUS(status) == 0) ? text : "<child failed>";
}
