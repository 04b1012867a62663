// The bounds every match of a regular expression from a user runs under:
// an expression that backtracks without end gives up after
// REGEX_MATCH_LIMIT steps or REGEX_DEPTH_LIMIT nested backtracking points,
// in a fraction of a second, instead of holding the thread that matches.
// A match that gives up is not a match.
//
// Thread-safety: the match contexts are made once and never changed, so
// every thread passes the same one to its matches.
#pragma once

#include <cstdint>

struct pcre2_real_match_context_8;
struct pcre2_real_match_context_32;

constexpr uint32_t REGEX_MATCH_LIMIT = 1000000;
constexpr uint32_t REGEX_DEPTH_LIMIT = 100000;

// For matches of 8-bit and of wide (32-bit) text.
pcre2_real_match_context_8 *BoundedRegexMatchContext8();
pcre2_real_match_context_32 *BoundedRegexMatchContext32();
