// Terminal output cleaned of the terminal's own codes.
#include <gtest/gtest.h>
#include <ovbytestream.h>
#include <string>

static std::string Cleaned(const std::string &input)
{
   ByteStream stream;
   stream.write(input.data(), input.size());
   stream.removeTerminalControlCharacters();
   EXPECT_EQ(stream.pos(), stream.size());
   return std::string(reinterpret_cast<const char *>(stream.buffer()), stream.size());
}

TEST(ByteStreamTerminal, RemovesEscapeSequencesAndControlBytes)
{
   struct Case
   {
      const char *input;
      const char *expected;
   } cases[] = {
      {"plain\r\nline\tend\n", "plain\r\nline\tend\n"},
      {"\x1b[1;32mgreen\x1b[0m switch#", "green switch#"},
      {"\x1b[2J\x1b[H\x1b[?25lprompt>", "prompt>"},
      {"\x1b]0;title\x07text", "text"},
      {"\x1b]2;title\x1b\\text", "text"},
      {"\x1b(Bascii\x1bZ\x1b=", "ascii"},
      {"--More--\b\b\b\b\b\b\b\b        \b\b\b\b\b\b\b\bnext\x07", "--More--        next"},
      {"cut off \x1b[12", "cut off "},
      {"\x1b", ""},
   };
   for (const Case &c : cases)
      EXPECT_EQ(Cleaned(c.input), c.expected) << c.input;
}
