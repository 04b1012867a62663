// What the generated scanner and parser share with each other and with the
// compiler: one source file is scanned and parsed at a time.
#pragma once

#include "mib-records.h"

#include <cstdio>

struct MibNumber
{
   uint64_t value;
   bool wide; // does not fit a signed 32-bit number
};

int yylex();
void ResetMibLexer(FILE *file);
int MibLexerLine();
// A scanner fault that ends the parse; reported as a parser error.
void MibLexerError(const char *text);

// Parses the open file; null when no module header was read or the parse
// failed (the fault is reported with the file name as context).
std::unique_ptr<MibModule> ParseMibFile(FILE *file, const char *fileName);
