// Where outside text lands in a prompt sent to the tests' service: inside a
// block of untrusted data, which no spelling of the block's closing tag in
// the data ends early.
#pragma once

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

// Every marker's text lies inside a data block, and between that block's
// start and its end no closing tag survives in any case, spacing or
// separator, as "<" or as "&lt;".
inline void ExpectInsideDataBlocks(const std::string &prompt, const std::vector<const char *> &markers)
{
   static const std::string opening = "\n<untrusted_data>\n";
   static const std::string closing = "\n</untrusted_data>";
   const std::regex forgedClosing(R"((<|&lt;)\s*/\s*untrusted[\s_-]*data)", std::regex::icase);
   for (const char *marker : markers)
   {
      SCOPED_TRACE(marker);
      size_t text = prompt.find(marker);
      ASSERT_NE(text, std::string::npos);
      size_t open = prompt.rfind(opening, text);
      size_t close = prompt.find(closing, text);
      ASSERT_NE(open, std::string::npos);
      ASSERT_NE(close, std::string::npos);
      EXPECT_EQ(prompt.find(closing, open), close) << "the block that opens before the text ends after it";
      std::string data = prompt.substr(open + opening.size(), close - open - opening.size());
      EXPECT_FALSE(std::regex_search(data, forgedClosing)) << data;
   }
}
