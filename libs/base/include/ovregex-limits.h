// The bounds every match of a regular expression from a user runs under:
// an expression that backtracks without end gives up after
// REGEX_MATCH_LIMIT steps or REGEX_DEPTH_LIMIT nested backtracking points,
// in a fraction of a second, instead of holding the thread that matches.
// A match that gives up has no answer: it is neither a match nor proof that
// there is none, so it is a result of its own.
//
// Thread-safety: the match contexts are made once and never changed, so
// every thread passes the same one to its matches.
#pragma once

#include <cstdint>

struct pcre2_real_match_context_8;
struct pcre2_real_match_context_32;

constexpr uint32_t REGEX_MATCH_LIMIT = 1000000;
constexpr uint32_t REGEX_DEPTH_LIMIT = 100000;

enum class RegexMatchResult
{
   NO_MATCH,
   MATCH,
   LIMIT_REACHED, // the engine gave up: whether the text matches is unknown
};

// For matches of 8-bit and of wide (32-bit) text.
pcre2_real_match_context_8 *BoundedRegexMatchContext8();
pcre2_real_match_context_32 *BoundedRegexMatchContext32();

// The result of a match, from what pcre2_match returned under one of these
// contexts. Every failure other than "no match" is the engine giving up:
// its match, depth or heap limit, or no memory left for backtracking.
RegexMatchResult RegexMatchResultOf(int matchReturn);
