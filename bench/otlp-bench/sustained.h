// The OTLP benchmark's sustained sender: 8 connections post plain requests
// as fast as the server answers them for a span of seconds, each for its
// own node, every request a new time, a refused one sent again; what was
// answered 200 and what was refused with 503 beside what the writers had stored by the end of the
// span and by the time they caught up, with the server's peak resident
// memory, sampled every second, and the writer's long commits as the server
// logged them; on SQLite the write-ahead log beside them
// (wal-probe.h), over the span.
#pragma once

#include "server-side.h"
#include "wal-probe.h"

struct SustainedFigure
{
   double seconds = 0;
   long long answered = 0; // points of 200 answers
   long long refused = 0;  // points of 503 answers
   long long failed = 0;   // requests with any other outcome
   long long storedInSpan = 0;
   double catchUpSeconds = 0; // after the span, until every answered point was stored
   double peakRssMb = 0;
   long long longCommits = 0; // of BENCH_LONG_STATEMENT_MS or more, in the span
   double longestCommitMs = 0;
   WalFigure log; // SQLite only
};

SustainedFigure RunSustainedSender(const ServerSide &server, int seconds);
