// What the cases of the discovery benchmark share: the rounds each runs
// (alternating which side goes first), a side's figures for one round,
// and the stage-1 case, run in the program's own network namespace.
#pragma once

#include "network-namespace.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <vector>

constexpr int ROUNDS = 5;

struct Timing
{
   double seconds;
   uint64_t replies;
   bool complete = true; // every candidate answered for, within the round's bound
};

// Each side's time of every round, the fewest replies it got in one, and
// whether every round of both completed.
struct AlternatingRuns
{
   std::vector<double> own, peer;
   uint64_t ownReplies = UINT64_MAX, peerReplies = UINT64_MAX;
   bool complete = true;
};

// ROUNDS rounds of both sides, ours first in even rounds, each round
// printed under the label as it ends.
inline AlternatingRuns RunAlternating(const char *label, const std::function<Timing()> &own, const std::function<Timing()> &peer)
{
   AlternatingRuns runs;
   for (int round = 0; round < ROUNDS; round++)
   {
      bool ownFirst = (round % 2) == 0;
      Timing first = ownFirst ? own() : peer();
      Timing second = ownFirst ? peer() : own();
      const Timing &o = ownFirst ? first : second;
      const Timing &p = ownFirst ? second : first;
      runs.own.push_back(o.seconds);
      runs.peer.push_back(p.seconds);
      runs.ownReplies = std::min(runs.ownReplies, o.replies);
      runs.peerReplies = std::min(runs.peerReplies, p.replies);
      runs.complete = runs.complete && o.complete && p.complete;
      printf("%s round %d: ours %.3f s (%llu), peer %.3f s (%llu)\n", label, round + 1, o.seconds,
             static_cast<unsigned long long>(o.replies), p.seconds, static_cast<unsigned long long>(p.replies));
      fflush(stdout);
   }
   return runs;
}

// The candidates of the /16 at network (host byte order), of which the
// peer namespace is made to answer 1 %; true when the goal was met.
bool RunStage1CandidatesCase(const NetworkNamespace &peer, uint32_t network);
