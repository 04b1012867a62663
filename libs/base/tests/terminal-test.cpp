// Terminal output redirected to a file loses its colour sequences; random bytes fill a buffer.
#include <gtest/gtest.h>
#include "ovrandom.h"
#include "ovterminal.h"

#include <cstdio>
#include <unistd.h>

// Standard output of the test program is not a terminal, so colour
// sequences must be removed from what arrives.
TEST(Terminal, RedirectedOutputHasNoColourSequences)
{
   fflush(stdout);
   int saved = dup(fileno(stdout));
   FILE *capture = tmpfile();
   dup2(fileno(capture), fileno(stdout));
   WriteToTerminalEx(L"\x1b[1m>>> \x1b[32;1m%ls\x1b[0m|%d\n", L"query", 7);
   fflush(stdout);
   dup2(saved, fileno(stdout));
   close(saved);

   char text[64] = {};
   rewind(capture);
   size_t n = fread(text, 1, sizeof(text) - 1, capture);
   fclose(capture);
   EXPECT_EQ(std::string(text, n), ">>> query|7\n");
}

TEST(Random, FillsWholeBuffer)
{
   uint8_t a[64] = {}, b[64] = {};
   GenerateRandomBytes(a, sizeof(a));
   GenerateRandomBytes(b, sizeof(b));
   EXPECT_NE(memcmp(a, b, sizeof(a)), 0);
}
