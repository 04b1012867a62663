// Statements run by one psql session on the benchmarks' PostgreSQL server
// and timed by psql itself (\timing), for a figure of what the database
// alone takes beside what a server path adds to it.
#pragma once

#include "bench-databases.h"

#include <ovcmdline.h>
#include <ovprocexec.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

struct PsqlTimes
{
   double queries = 0; // the sum of psql's own \timing figures
   double process = 0; // the process from its start to its end
};

// The statements run by one psql session on the database, their rows
// thrown away; zero times when it fails or does not report every
// statement. setup (a search path, say) and the first statement run once
// untimed before them, so the session's caches are warm as the server's
// pooled connections are.
inline PsqlTimes RunPsql(const std::string &database, const std::vector<std::string> &statements, const std::string &setup = "")
{
   char path[] = "/tmp/psql-timing.XXXXXX";
   int fd = mkstemp(path);
   std::string script = setup + statements.front() + ";\n\\timing on\n";
   for (const std::string &statement : statements)
      script += statement + ";\n";
   bool written = (fd >= 0) && (write(fd, script.data(), script.size()) == static_cast<ssize_t>(script.size()));
   if (fd >= 0)
      close(fd);
   PsqlTimes times;
   const PostgresServer &s = Postgres();
   StringList arguments;
   for (const std::string &word :
        {std::string("psql"), std::string("-X"), std::string("-q"), std::string("-A"), std::string("-t"), std::string("-v"),
         std::string("ON_ERROR_STOP=1"), std::string("-o"), std::string("/dev/null"), std::string("-h"), s.host, std::string("-p"), s.port,
         std::string("-U"), s.user, std::string("-d"), database, std::string("-f"), std::string(path)})
      arguments.add(String(word.c_str()));
   OutputCapturingProcessExecutor executor(BuildListFormCommand(arguments), false);
   std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
   bool ran = written && executor.execute() && executor.waitForCompletion(600000) && (executor.getExitCode() == 0);
   double process = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
   unlink(path);
   if (!ran)
   {
      fprintf(stderr, "psql failed: %s\n", executor.getOutput());
      return times;
   }
   std::istringstream output(executor.getOutput());
   size_t reported = 0;
   for (std::string line; std::getline(output, line);)
   {
      if (line.compare(0, 6, "Time: ") == 0)
      {
         times.queries += atof(line.c_str() + 6) / 1000;
         reported++;
      }
   }
   if (reported != statements.size())
      return PsqlTimes{};
   times.process = process;
   return times;
}
