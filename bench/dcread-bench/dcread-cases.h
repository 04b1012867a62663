// The cases of the collected-data benchmark, each a run of its own against
// the shared server; a case prints its runs, its medians and its ratio to
// its baseline, and answers false when it could not be measured.
#pragma once

struct DcReadServer;

struct DcReadOptions
{
   int runs = 5;
   int historyRows = 1000000;
};

// DR-2: one item's history paged to a client over OVCP beside psql.
bool RunHistoryCase(const DcReadOptions &options, DcReadServer &server);
