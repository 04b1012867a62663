// Scanner of script source text: turns UTF-8 source into the tokens the
// parser reads, and decides for every opening brace whether it opens a block
// or an initializer, so that the grammar stays free of conflicts.
//
// The scanner rules live in scanner.l; this class owns everything they work
// on (the private copy of the source, the accumulators and the bracket
// contexts), so no scanner state is global and compilations on different
// threads never meet.
//
// Invariants: every buffer is bounded (quoted strings by the fixed
// accumulator, text blocks by the source length); an error is reported once
// to the compiler and the token returned for it is one no grammar rule takes.
//
// Thread-safety: one lexer belongs to one compilation on one thread.
#pragma once

#include <ovtypes.h>
#include "grammar.hpp"

#include <csetjmp>
#include <vector>

class OVSL_Compiler;

// Token codes that only the converter sees.
enum OVSL_ConversionToken
{
   CONV_OLD_REF = 1001,            // "->"
   CONV_OLD_FUNCTION = 1002,       // "sub"
   CONV_OLD_IMPORT = 1003,         // "use"
   CONV_OLD_ASSIGN_CONCAT = 1004,  // ".="
   CONV_OLD_CONCAT = '.',          // a single "."
   CONV_COMMENT = ' '
};

// Innermost bracket around the token being scanned.
struct OVSL_BracketContext
{
   int32_t kind;             // 0 outermost, '(' '[', '{' for a block, T_INIT_BRACE for an initializer
   int32_t pendingQuestions; // "?" still waiting for their ":"
};

class OVSL_Lexer
{
public:
   static constexpr size_t MAX_STRING_LENGTH = 8192;
   static constexpr size_t MAX_IDENTIFIER_LENGTH = 126;

   // Copies the source; the compiler receives every lexical error. The
   // source is zero-terminated, or has the given length in bytes (a zero
   // byte within it is then a lexical error).
   OVSL_Lexer(const char *source, OVSL_Compiler *compiler);
   OVSL_Lexer(const char *source, size_t length, OVSL_Compiler *compiler);
   ~OVSL_Lexer();

   OVSL_Lexer(const OVSL_Lexer &) = delete;
   OVSL_Lexer &operator=(const OVSL_Lexer &) = delete;

   // Next token for the parser (0 at the end of the input).
   int nextToken(OVSL_YYSTYPE *value);

   int getCurrentLine() const { return m_line; }
   void setConversionMode(bool enabled) { m_conversionMode = enabled; }
   bool isConversionMode() const { return m_conversionMode; }

   // Byte range in the source of the last token returned by a single rule.
   size_t getTokenStart() const { return m_tokenStart; }
   size_t getTokenEnd() const { return m_tokenEnd; }
   const char *getSource() const { return m_source; }
   size_t getSourceLength() const { return m_sourceLength; }

   // Used by the scanner rules.
   int scannerBufferSize() const;
   size_t readInput(char *buffer, size_t size);
   void advance(size_t tokenLength);
   void newLine() { m_line++; }
   void error(const char *message);
   void invalidCharacter(unsigned char c);

   void resetString() { m_stringLength = 0; m_stringOverflow = false; }
   bool appendToString(const char *bytes, size_t length);
   bool appendCodeUnitToString(uint32_t codeUnit);
   char *takeString();

   void resetTextBlock() { m_textBlockLength = 0; }
   bool appendToTextBlock(const char *bytes, size_t length);
   char *takeTextBlock();

   // Block comments nest; closeComment() is true when the outermost one ends.
   void openComment() { m_commentDepth = 1; }
   void nestComment() { m_commentDepth++; }
   bool closeComment() { return --m_commentDepth == 0; }

   // Allocation failures inside the generated scanner come back here.
   [[noreturn]] void fatalScannerError(const char *message);

   // Heap blocks of the generated scanner. They are tracked because a
   // failure half-way through building a buffer leaves a block the scanner
   // no longer knows; the lexer frees whatever is left when it goes.
   void *allocateScannerBlock(size_t size);
   void *reallocateScannerBlock(void *block, size_t size);
   void freeScannerBlock(void *block);

private:
   int scanWithRecovery(OVSL_YYSTYPE *value);
   int filterBrackets(int token);
   bool startsBlock() const;

   OVSL_Compiler *m_compiler;
   char *m_source;
   size_t m_sourceLength;
   size_t m_readPosition = 0;
   size_t m_tokenStart = 0;
   size_t m_tokenEnd = 0;
   size_t m_scanPosition = 0;
   bool m_conversionMode = false;
   int m_line = 1;

   char m_string[MAX_STRING_LENGTH + 1];
   size_t m_stringLength = 0;
   bool m_stringOverflow = false;

   char *m_textBlock = nullptr;
   size_t m_textBlockLength = 0;
   size_t m_textBlockCapacity = 0;

   std::vector<OVSL_BracketContext> m_brackets;
   int m_lastToken = 0;
   bool m_labelColon = false;
   int m_commentDepth = 0;

   std::vector<void *> m_scannerBlocks;
   void *m_scanner = nullptr;
   bool m_scannerBroken = false;
   jmp_buf m_fatalErrorTarget;
};
