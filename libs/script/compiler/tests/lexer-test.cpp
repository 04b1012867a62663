// The scanner: literals, keywords, operators and string forms, identifier and string limits,
// bracket contexts, errors with their lines, and allocation failures that end as errors.
#include "compiler.h"
#include "lexer-literals.h"
#include "lexer.h"

#include <ovunicode.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

// A token as text: its code name and, for tokens with a value, the value.
std::string Describe(int token, const OVSL_YYSTYPE &value)
{
   // The three string tokens hand over heap text, which is copied into the result and then freed
   // here, so a value must be described exactly once per nextToken call.
   switch (token)
   {
      case T_IDENTIFIER:
         return std::string("ID:") + value.identifier;
      case T_COMPOUND_IDENTIFIER:
         return std::string("CID:") + value.identifier;
      case T_WILDCARD_IDENTIFIER:
         return std::string("WID:") + value.identifier;
      case T_STRING:
      case T_FSTRING:
      case T_FSTRING_END:
      {
         std::string text = std::string((token == T_STRING) ? "S:" : (token == T_FSTRING) ? "FS:" : "FE:") + value.string;
         free(value.string);
         return text;
      }
      case T_INT32:
         return "I32:" + std::to_string(value.int32);
      case T_UINT32:
         return "U32:" + std::to_string(value.uint32);
      case T_INT64:
         return "I64:" + std::to_string(value.int64);
      case T_UINT64:
         return "U64:" + std::to_string(value.uint64);
      case T_REAL:
         // to_string prints six decimals, so 1.5 reads as R:1.500000.
         return "R:" + std::to_string(value.real);
      case T_INIT_BRACE:
         return "INIT{";
      case T_FSTRING_BEGIN:
         return "F\"";
      case OVSL_YYerror:
         return "ERROR";
      default:
         // Codes below 256 are the character itself, such as '(' or ';'. Higher codes print as
         // their number, in the same form that T() builds for the expected text.
         if (token < 256)
            return std::string(1, static_cast<char>(token));
         return "T" + std::to_string(token);
   }
}

struct ScanResult
{
   std::vector<std::string> tokens;
   // Stays empty when the compiler reported no error.
   std::string error;
};

ScanResult Scan(const char *source)
{
   // A new compiler and lexer for each call keep line numbers, bracket contexts and errors from
   // carrying over between cases.
   OVSL_Compiler compiler(nullptr);
   OVSL_Lexer lexer(source, &compiler);
   compiler.setLexer(&lexer);
   ScanResult result;
   OVSL_YYSTYPE value;
   int token;
   // Zero marks the end of input. An error token also stops the loop, but only after it has been
   // recorded, so it shows up as the last entry.
   while ((token = lexer.nextToken(&value)) != 0)
   {
      result.tokens.push_back(Describe(token, value));
      if (token == OVSL_YYerror)
         break;
   }
   // The UTF-8 text is an allocation of its own, copied into the result before it is freed. The
   // null test is needed because a std::string cannot be assigned from a null pointer.
   char *error = compiler.hasError() ? UTF8StringFromWideString(compiler.getErrorText()) : nullptr;
   if (error != nullptr)
      result.error = error;
   MemFree(error);
   return result;
}

std::string Joined(const std::vector<std::string> &tokens)
{
   std::string text;
   for (const std::string &token : tokens)
      text += (text.empty() ? "" : " ") + token;
   return text;
}

std::string T(int token)
{
   // Expected texts are built from the token constants, so renumbering the tokens does not break
   // the tables.
   return "T" + std::to_string(token);
}

struct TokenCase
{
   // The expected text is a token list in most tables, but the error message in ErrorsAndLines.
   const char *source;
   std::string expected;
};

} // namespace

TEST(LexerTest, LiteralsKeywordsAndOperators)
{
   // Rows pin down where a token ends and which type a number gets. Only a lowercase 0x starts a
   // hexadecimal number, so 0X1f splits into 0 and X1f, and 017 is decimal 17. 2147483648 is one
   // above the int32 range and becomes an int64, while digits beyond 64 bits stop at the largest
   // value. There is no exponent form: 1e5 is 1 followed by the identifier e5.
   const TokenCase cases[] = {
      {"TRUE true FALSE True null NULL Null", T(T_TRUE) + " " + T(T_TRUE) + " " + T(T_FALSE) + " ID:True " + T(T_NULL) + " " + T(T_NULL) + " ID:Null"},
      {"a:: a::b $::x a::b::c", "ID:a : : CID:a::b CID:$::x CID:a::b::c"},
      {"a::* a::b::*", "WID:a::* WID:a::b::*"},
      {"0X1f 0x1F 017", "I32:0 ID:X1f I32:31 I32:17"},
      {"2147483647 2147483648 4294967296U 5L 7UL 7LU", "I32:2147483647 I64:2147483648 U32:4294967295 I64:5 U64:7 U64:7"},
      {"99999999999999999999 99999999999999999999999UL", "I64:9223372036854775807 U64:18446744073709551615"},
      {"0x0000000000000000000000000000000000000000000000000000000000000000001F 00000000000000000000000000000000000000000000000000000000000000000000000009U",
       "I32:31 U32:9"},
      {"123u 1. 1e5 1.5", "I32:123 ID:u I32:1 " + T(T_REF) + " I32:1 ID:e5 R:1.500000"},
      {"a.b a..b ...x a?.b a->b", "ID:a " + T(T_REF) + " ID:b ID:a " + T(T_CONCAT) + " ID:b " + T(T_RANGE) + " ID:x ID:a " + T(T_SAFEREF) + " ID:b ID:a " + T(T_REF) + " ID:b"},
      {"a ..= b .= c \\= d \\ e ~= f", "ID:a " + T(T_ASSIGN_CONCAT) + " ID:b " + T(T_ASSIGN_CONCAT) + " ID:c " + T(T_ASSIGN_IDIV) + " ID:d " + T(T_IDIV) + " ID:e " + T(T_MATCH) + " ID:f"},
      {"&& || and or sub function use", T(T_AND) + " " + T(T_OR) + " " + T(T_AND) + " " + T(T_OR) + " " + T(T_FUNCTION) + " " + T(T_FUNCTION) + " " + T(T_IMPORT)},
      {"@meta @optional @x", T(T_META) + " " + T(T_OPTIONAL) + " @ ID:x"},
      {"/* a /* b */ c */ x // y\nz", "ID:x ID:z"},
   };
   for (const TokenCase &c : cases)
      EXPECT_EQ(Joined(Scan(c.source).tokens), c.expected) << c.source;
}

TEST(LexerTest, StringForms)
{
   // Raw literals pass the backslashes to the scanner untouched. \x takes at most two hex digits,
   // so \x4g is byte 4 followed by g, and \x without digits stays as written, like the unknown \q.
   // Describe reads the value as a C string, so the text of "ab\0cd" ends at ab. The last row
   // closes with an empty FE: because the format string always ends in its own token, even with no
   // text after the brace.
   const TokenCase cases[] = {
      {R"("a\"b\\c\td")", "S:a\"b\\c\td"},
      {R"("\x41\x4g\q\x")", "S:A\x04g\\q\\x"},
      {R"("\u00e9")", "S:\xC3\xA9"},
      {R"("ab\0cd")", "S:ab"},
      {R"('a\n"b')", "S:a\\n\"b"},
      {"\"\"\"one \"two\"\r\nthree\"\"\"", "S:one \"two\"\nthree"},
      {R"(F"Total: {a + b} items")", "F\" FS:Total:  ID:a + ID:b FE: items"},
      {R"(f"\{x} {'q'}")", "F\" FS:{x}  S:q FE:"},
   };
   for (const TokenCase &c : cases)
      EXPECT_EQ(Joined(Scan(c.source).tokens), c.expected) << c.source;
}

TEST(LexerTest, IdentifiersAreCutTo126Bytes)
{
   // The four surplus characters are dropped rather than scanned as a second identifier, hence
   // exactly one token.
   std::string name(130, 'a');
   ScanResult result = Scan(name.c_str());
   ASSERT_EQ(result.tokens.size(), 1u);
   EXPECT_EQ(result.tokens[0], "ID:" + std::string(126, 'a'));
}

TEST(LexerTest, StringAccumulatorLimit)
{
   std::string exact = "\"" + std::string(8192, 'x') + "\"";
   ScanResult accepted = Scan(exact.c_str());
   ASSERT_EQ(accepted.tokens.size(), 1u);
   // The extra 2 is the "S:" prefix that Describe adds.
   EXPECT_EQ(accepted.tokens[0].size(), 8192u + 2);
   EXPECT_TRUE(accepted.error.empty());

   for (const std::string &tooLong : {"\"" + std::string(8193, 'x') + "\"", "'" + std::string(9000, 'x') + "'",
                                      "\"" + std::string(8191, 'x') + "\\u00e9\"", "F\"" + std::string(20000, 'x') + "\""})
   {
      ScanResult rejected = Scan(tooLong.c_str());
      EXPECT_EQ(rejected.error, "Error in line 1: String constant is too long") << tooLong.substr(0, 3);
   }
}

TEST(LexerTest, BracketContexts)
{
   const std::string init = "INIT{";
   // A brace opens an initializer after =, after [ and after the colon of a ?: choice, but a plain
   // block after a closing parenthesis, a case label or an ordinary label. In the fifth row the
   // choice is finished inside the parentheses, so the later colon belongs to the label x.
   const TokenCase cases[] = {
      {"x = { 1 }", "ID:x = " + init + " I32:1 }"},
      {"if (x) { }", T(T_IF) + " ( ID:x ) { }"},
      {"case 1: {", T(T_CASE) + " I32:1 : {"},
      {"c ? a : {", "ID:c ? ID:a : " + init},
      {"f(a ? b : c) x: {", "ID:f ( ID:a ? ID:b : ID:c ) ID:x : {"},
      {"%{ }", "% { }"},
      {"[{", "[ " + init},
   };
   for (const TokenCase &c : cases)
      EXPECT_EQ(Joined(Scan(c.source).tokens), c.expected) << c.source;
}

TEST(LexerTest, ErrorsAndLines)
{
   const TokenCase cases[] = {
      {"x\n\ny = $\x01", "Error in line 3: Invalid character '\x01' (0x01)"},
      {"a\r\nb\rc\n\xC3", "Error in line 4: Invalid character '\xC3\x83' (0xC3)"},
      {"\f", "Error in line 1: Invalid character '\f' (0x0C)"},
      {"\"abc\ndef\"", "Error in line 1: Newline in string constant"},
      {"/* /* */\n", "Error in line 2: Unterminated comment"},
      {"\"\"\"abc\n", "Error in line 2: Unterminated text block"},
      {"F\"{F\"x\"}\"", "Error in line 1: Format strings cannot be nested"},
      {"F\"{\"x\"}\"", "Error in line 1: Double-quoted strings within format string are forbidden"},
      {"import \"x\";", "Error in line 1: Unexpected string constant in import section"},
      {"import a:b;", "Error in line 1: Invalid character ':' (0x3A)"},
   };
   for (const TokenCase &c : cases)
      EXPECT_EQ(Scan(c.source).error, c.expected) << c.source;
}

TEST(LexerTest, UnfinishedStringEndsTheTokenStream)
{
   ScanResult result = Scan("x = \"abc");
   EXPECT_EQ(Joined(result.tokens), "ID:x =");
   EXPECT_TRUE(result.error.empty());
}

TEST(LexerTest, ImportState)
{
   // The words as and from are keywords only inside the import; after the semicolon, as is an
   // identifier again.
   EXPECT_EQ(Joined(Scan("import a as b, c from M::*; as").tokens),
             T(T_IMPORT) + " ID:a " + T(T_AS) + " ID:b , ID:c " + T(T_FROM) + " WID:M::* ; ID:as");
}

// The scanner's own buffers come from an allocator that can be made to fail:
// every failure must end in a compilation error, never in the end of the
// process.
TEST(LexerTest, OutOfMemoryIsACompilationError)
{
   // Entry n - 1 is the message when the n-th allocation fails, so the table follows the order in
   // which the scanner allocates for the source below.
   const char *expected[] = {
      "Error in line 1: Out of memory",
      "Error in line 1: out of dynamic memory in yyensure_buffer_stack()",
      "Error in line 1: out of dynamic memory in yy_create_buffer()",
      "Error in line 1: out of dynamic memory in yy_create_buffer()",
      "Error in line 1: out of memory expanding start-condition stack",
      "Error in line 1: Out of memory",
   };
   for (int failAt = 1; failAt <= 6; failAt++)
   {
      OVSLFailScannerAllocationsAfter(failAt);
      ScanResult result = Scan("x = \"\"\"text\"\"\" /* c */ .. 'y';");
      // Switched off before the check, so that the setting cannot reach the next round or a later
      // test.
      OVSLFailScannerAllocationsAfter(0);
      EXPECT_EQ(result.error, expected[failAt - 1]) << "allocation " << failAt;
   }
}
