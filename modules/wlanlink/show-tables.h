// A reader of the tables a controller prints for its "show" commands:
// output cut into lines, lines cut into columns at runs of two or more
// white-space characters, and the first number of a column.
//
// Pure functions on private copies; safe from any thread.
#pragma once

#include <string>
#include <vector>

// The lines of the output: each ends at a line feed, carriage returns are
// dropped, at most 8191 characters of a line are kept.
std::vector<std::string> SplitShowLines(const std::string &output);
// At most maxCount columns; the last one taken runs to the end of the line
// (trailing white space cut).
std::vector<std::string> SplitColumns(const std::string &line, size_t maxCount);
// The decimal number starting at the column's first digit; 0 without one.
int FirstNumber(const std::string &column);
std::string TrimText(const std::string &text);
bool StartsWith(const std::string &text, const char *prefix);
bool Contains(const std::string &text, const char *part);
