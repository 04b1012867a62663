// The user database's benchmarks: the server core on a SQLite file made by
// the creation scripts, with the background database writer running, and
// each case run in alternating rounds, judged on the medians of its rounds.
#pragma once

struct UserDBBenchOptions
{
   // Rounds of each side of a ratio, taken in turn.
   int rounds = 5;
   // Audit records each writing thread writes in one round.
   int auditRecordsPerThread = 10000;
};

// Every record queued so far is in the table when this returns.
void FlushUserDBBenchWriter();

// UA-2: audit records from 16 threads with the HMAC seal and the syslog
// forwarding on, beside the same writes with both off; false when the
// collector's network namespace cannot be made.
bool RunAuditWriteBench(const UserDBBenchOptions &options);

// UA-1: 100,000 tokens validated from 32 threads, beside a bare map lookup
// with one SHA-256 of a 16-byte block per validation; median of five
// alternating runs.
void RunTokenValidationBench();
