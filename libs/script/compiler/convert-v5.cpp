// Conversion of old-syntax scripts to the current syntax: only the tokens whose meaning changed
// are swapped, and everything else in the source is kept byte for byte.
#include "compiler.h"
#include "lexer.h"

#include <ovunicode.h>

#include <string>

// The converter keeps the source text as it is and only swaps the tokens
// whose meaning changed; the scanner reports exactly where each of them
// stands, so whitespace, comments, strings and numbers pass through unchanged.
static const char *ReplacementOf(int token)
{
   switch (token)
   {
      case CONV_OLD_FUNCTION:
         return "function";
      case CONV_OLD_IMPORT:
         return "import";
      case CONV_OLD_REF:
         return ".";
      case CONV_OLD_CONCAT:
         return "..";
      case CONV_OLD_ASSIGN_CONCAT:
         return "..=";
      default:
         return nullptr;
   }
}

char *OVSLConvertToV5(const char *source)
{
   OVSL_Compiler compiler(nullptr);
   OVSL_Lexer lexer((source != nullptr) ? source : "", &compiler);
   compiler.setLexer(&lexer);
   lexer.setConversionMode(true);

   std::string output;
   const char *text = lexer.getSource();
   size_t copied = 0;
   OVSL_YYSTYPE value;
   int token;
   while ((token = lexer.nextToken(&value)) != 0)
   {
      if ((token == T_STRING) || (token == T_FSTRING) || (token == T_FSTRING_END))
         free(value.string);
      const char *replacement = ReplacementOf(token);
      if (replacement == nullptr)
         continue;
      output.append(text + copied, lexer.getTokenStart() - copied);
      output.append(replacement);
      copied = lexer.getTokenEnd();
   }
   output.append(text + copied, lexer.getSourceLength() - copied);
   return MemCopyStringA(output.c_str());
}

char *OVSLConvertToV5(const wchar_t *source)
{
   char *utf8Source = UTF8StringFromWideString((source != nullptr) ? source : L"");
   char *result = OVSLConvertToV5(utf8Source);
   MemFree(utf8Source);
   return result;
}
