// One timed start of the real server on a copy of a scale database, and
// the floor beside it: SQLite reading every row of the same file with one
// query a table.
#pragma once

#include <string>

struct StartFigures
{
   double readySeconds = 0; // from the exec to "Orvane Server started" in the log
   double cpuSeconds = 0;   // the server's user and system time at that moment
   double rssReadyMb = 0;
   double rssLaterMb = 0; // settleSeconds after ready
};

// False, with the reason printed, when the server did not start or stop.
bool TimedStart(const std::string &database, int settleSeconds, StartFigures *figures);

struct RawReadFigures
{
   double seconds = 0;
   double cpuSeconds = 0;
   long long rows = 0;
   int tables = 0;
};

// False when the file cannot be read.
bool RawRead(const std::string &database, RawReadFigures *figures);
