// Isolation-forest scores of a series of values: 500 trees built afresh over
// all values from a generator seeded with 1, so equal input gives equal
// scores on every call and with every compiler.
#pragma once

#include <vector>

// Score of each value, in input order: strictly between 0 and 1, 0.5 when no
// value can be told apart; higher means easier to isolate.
std::vector<double> IsolationForestScores(const std::vector<double> &values);
