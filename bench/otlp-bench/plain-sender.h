// The OTLP sender that the benchmark's sustained run and the durability
// tests share: one keep-alive connection posting one node's plain points
// as fast as the server answers, each round a second later in the points'
// time, so that no item sees a time twice; a round refused with 503 is
// sent again after a pause, as a sender keeps its points. Every answer is
// handed to the caller on the sender's thread.
#pragma once

#include "payloads.h"

#include <cstdint>
#include <functional>
#include <string>

struct PlainSender
{
   std::string url; // of "otlp-backend/v1/metrics"
   std::string token;
   int node = 0;
   int points = BENCH_POINTS; // a request's, one for each of the node's first items
   uint64_t firstTimeNs = 0;  // of round 0
   long timeoutSeconds = 120; // guards against a server that no longer answers
};

// The round's points' time in milliseconds, as the server stores it.
int64_t PlainRoundTimeMs(const PlainSender &sender, int round);

// status is 0 when no answer came.
using PlainAnswerHandler = std::function<void(int round, long status)>;

// Posts until goOn, asked before each request, says no.
void PostPlainRounds(const PlainSender &sender, const std::function<bool()> &goOn, const PlainAnswerHandler &answered);
