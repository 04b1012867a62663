// The cases of the collected-data benchmark, each a run of its own against
// the shared server; a case prints its runs, its medians and its ratio to
// its baseline, and answers false when it could not be measured.
#pragma once

struct DcReadServer;

struct DcReadOptions
{
   int runs = 5;
   int historyRows = 1000000;
   int lastValueSeconds = 30;
   int lastValueConnections = 16;
   int lastValueItems = 1000;
   int driverThreads = 4;
};

// DR-1: one node's last values read over several connections beside the
// same reply encoded once and sent by the echo server.
bool RunLastValuesCase(const DcReadOptions &options, DcReadServer &server);

// DR-2: one item's history paged to a client over OVCP beside psql.
bool RunHistoryCase(const DcReadOptions &options, DcReadServer &server);
