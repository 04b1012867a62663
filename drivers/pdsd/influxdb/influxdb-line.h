// The pieces of one line of InfluxDB's line protocol as the driver writes
// them: names normalised the driver's way, then escaped, so no text of an
// object or item can end a tag, a field or the line.
#pragma once

#include <string>

// Lower case, trimmed, spaces removed, ":", "-", ".", "," and "#" made "_",
// "\" made "/", cut at the first "(".
std::wstring NormalizeInfluxName(const wchar_t *text);

// The owner's name as the host tag: " ", "," and ":" made "_", no "__", lower case.
std::wstring InfluxHostName(const wchar_t *name);

// Replaces every "__" by "_" until none is left.
void CollapseUnderscores(std::wstring *text);

// A measurement needs its commas and spaces escaped, a tag key or value
// also its equals signs.
void AppendEscapedMeasurement(std::wstring *line, const std::wstring &text);
void AppendEscapedTagText(std::wstring *line, const std::wstring &text);
// A string field value in double quotes, with its quotes and backslashes escaped.
void AppendStringField(std::wstring *line, const wchar_t *value);

bool HasLineBreak(const std::wstring &text);
