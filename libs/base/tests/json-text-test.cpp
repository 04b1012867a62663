// Wide text appended as JSON strings, against jansson's own dump of the
// same text: every character of the first planes that escapes or encodes
// differently, the ones that are no code points, and null; UTF-8 text,
// valid and not, against the dump of its wide form.
#include <ovjson.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace
{
// jansson refuses to dump a bare string without a flag, so the text is wrapped in an array and the
// brackets are cut off again: ["a"] has five characters, of which the middle three are kept. The
// array takes over the string's reference, so one release frees both.
std::string Dumped(const wchar_t *text)
{
   json_t *array = json_array();
   json_array_append_new(array, json_string_w(text));
   char *dumped = json_dumps(array, JSON_COMPACT);
   std::string result(dumped + 1, strlen(dumped) - 2);
   free(dumped);
   json_decref(array);
   return result;
}

std::string Appended(const wchar_t *text)
{
   // Starting with six characters already present shows that the function adds to the string and
   // does not replace it; those six are skipped in the result.
   std::string out = "before";
   json_append_string_w(out, text);
   return out.substr(6);
}
} // namespace

TEST(JsonText, AppendedStringsAreWhatTheDumpWrites)
{
   std::vector<std::wstring> texts{L"", L"plain text", L"a \"quoted\" \\path\\ / slash", L"tab\tline\nfeed\rform\fbell\b"};
   // Covers all characters that take one or two bytes in UTF-8. Zero is left out because it would
   // end the text.
   for (wchar_t c = 1; c < 0x800; c++)
      texts.push_back(std::wstring(L"<") + c + L">");
   // Edges of the surrogate range, the last values of the first plane, characters beyond it, and
   // values above 0x10FFFF, the last code point. They need a wchar_t of 32 bits.
   for (wchar_t c :
        {0xD7FF, 0xD800, 0xDBFF, 0xDC00, 0xDFFF, 0xE000, 0xFFFD, 0xFFFE, 0xFFFF, 0x10000, 0x1F600, 0x10FFFF, 0x110000, 0x7FFFFFFF})
      texts.push_back(std::wstring(L"<") + c + L">");
   // The generated texts have three characters with the tested one in the middle, so its number is
   // reported; the others report 0.
   for (const std::wstring &text : texts)
      ASSERT_EQ(Appended(text.c_str()), Dumped(text.c_str())) << "character " << static_cast<unsigned>(text.size() == 3 ? text[1] : 0);
   // A null pointer becomes the JSON literal, without quotes, unlike an empty text.
   EXPECT_EQ(Appended(nullptr), "null");
}

// UTF-8 as a database may hold it, good and bad, against the dump of the
// same text made wide.
TEST(JsonText, AppendedUTF8IsWhatTheDumpOfItsWideFormWrites)
{
   std::vector<std::string> texts{"",
                                  "plain text",
                                  "a \"quoted\" \\path\\ / slash",
                                  "tab\tline\nfeed\rform\fbell\b\x01\x1f\x7f",
                                  "Störung ✓ 😀 \xEF\xBF\xBD",
                                  "lone continuation \x80 and \xBF",
                                  "cut two-byte \xC3",
                                  "cut three-byte \xE2\x9C then ASCII",
                                  "cut four-byte \xF0\x9F\x98",
                                  "overlong \xC0\xAF \xE0\x80\xAF \xF0\x80\x80\xAF",
                                  "surrogate \xED\xA0\x80 \xED\xBF\xBF",
                                  "past the last code point \xF4\x90\x80\x80 \xF5\x80\x80\x80 \xFF\xFE",
                                  "bad \xC3 then \"quote\" and \n with é"};
   // Puts each byte with the high bit set between two ASCII characters. A lead byte then meets ">"
   // where a continuation is due, and the ">" must come out as it does in the dump.
   for (unsigned byte = 0x80; byte <= 0xFF; byte++)
      texts.push_back(std::string("<") + static_cast<char>(byte) + ">");
   for (const std::string &text : texts)
   {
      std::string out = "before";
      json_append_string_utf8(out, text.c_str());
      // Malformed input has no single right replacement, so the measure is agreement with what
      // String makes of the same bytes.
      ASSERT_EQ(out.substr(6), Dumped(String(text.c_str()).cstr())) << text;
   }
   std::string out;
   json_append_string_utf8(out, nullptr);
   EXPECT_EQ(out, "null");
}

// Unlike the append functions, this one adds no surrounding quotes and turns null into an empty
// string.
TEST(EscapeStringForJSONUtf8, EscapesAsJanssonDoesAndKeepsOtherBytes)
{
   struct
   {
      const char *text;
      const char *escaped;
   } cases[] = {
       {"say \"hi\"\\", "say \\\"hi\\\"\\\\"},
       {"a\nb\tc\x01", "a\\nb\\tc\\u0001"},
       {"Störung ✓", "Störung ✓"},
       {nullptr, ""},
   };
   for (const auto &c : cases)
   {
      char *escaped = EscapeStringForJSONUtf8(c.text);
      EXPECT_STREQ(escaped, c.escaped);
      // The result belongs to the caller, also the empty one returned for null.
      MemFree(escaped);
   }
}

TEST(JsonObjectGetByPath, WalksMembersAndStopsAtAnythingElse)
{
   // The looked-up values are borrowed from the document, so a single release at the end covers
   // them.
   json_t *document = json_loads("{\"result\":{\"status\":\"ok\",\"list\":[1]},\"n\":1}", 0, nullptr);
   EXPECT_STREQ(json_string_value(json_object_get_by_path_a(document, "result/status")), "ok");
   // Empty path segments are skipped, so leading and doubled slashes do no harm.
   EXPECT_STREQ(json_string_value(json_object_get_by_path_a(document, "/result//status")), "ok");
   EXPECT_EQ(json_object_get_by_path_a(document, "result/missing"), nullptr);
   EXPECT_EQ(json_object_get_by_path_a(document, "n/x"), nullptr);
   // Arrays are not walked by index; a step into anything but an object ends with null.
   EXPECT_EQ(json_object_get_by_path_a(document, "result/list/0"), nullptr);
   // With no segments to follow, the result is the starting document itself.
   EXPECT_EQ(json_object_get_by_path_a(document, ""), document);
   json_decref(document);
}
