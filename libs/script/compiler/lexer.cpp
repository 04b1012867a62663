// The scanner around the generated rules: its private copy of the source, blocks told from
// initializers by their brackets, string and text block accumulators, and scanner failures that
// end the compilation instead of the process.
#include "lexer.h"
#include "compiler.h"
#include "lexer-literals.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

// Supplies tokens from a private copy of the source, one per nextToken() call. The generated
// scanner matches the text, then filterBrackets() uses the previous token and a stack of open
// brackets to decide what a '{' means. Strings and text blocks gather in member buffers until the
// take functions return heap copies. Running out of memory or a fatal scanner error sets
// m_scannerBroken, and from then on nextToken() reports the end of input.
typedef void *yyscan_t;
int ovsl_yylex_init_extra(OVSL_Lexer *extra, yyscan_t *scanner);
int ovsl_yylex(OVSL_YYSTYPE *value, yyscan_t scanner);
int ovsl_yylex_destroy(yyscan_t scanner);

OVSL_Lexer::OVSL_Lexer(const char *source, OVSL_Compiler *compiler)
   : OVSL_Lexer(source, (source != nullptr) ? strlen(source) : 0, compiler)
{
}

OVSL_Lexer::OVSL_Lexer(const char *source, size_t length, OVSL_Compiler *compiler) : m_compiler(compiler)
{
   m_sourceLength = length;
   m_source = static_cast<char *>(malloc(m_sourceLength + 1));
   if (m_source != nullptr)
   {
      if (length > 0)
         memcpy(m_source, source, length);
      m_source[length] = 0;
   }
   else
   {
      m_sourceLength = 0;
      m_scannerBroken = true;
      error("Out of memory");
   }
   m_string[0] = 0;
   // The bottom entry, of kind 0, stands for text outside all brackets. It is never popped, so
   // m_brackets.back() is valid throughout.
   m_brackets.push_back({0, 0});
   if (!m_scannerBroken && (ovsl_yylex_init_extra(this, &m_scanner) != 0))
   {
      m_scanner = nullptr;
      m_scannerBroken = true;
      error("Out of memory");
   }
}

OVSL_Lexer::~OVSL_Lexer()
{
   if (m_scanner != nullptr)
      ovsl_yylex_destroy(m_scanner);
   // Blocks still listed after the scanner was destroyed, or when its set-up failed, are freed
   // here. freeScannerBlock() removes what it frees from the list, so nothing is freed twice.
   for (void *block : m_scannerBlocks)
      free(block);
   free(m_textBlock);
   free(m_source);
}

int OVSL_Lexer::nextToken(OVSL_YYSTYPE *value)
{
   if (m_scannerBroken)
      return 0;
   int token = scanWithRecovery(value);
   try
   {
      // Pushing a bracket can throw; the exception is turned into an error token here so that it
      // does not travel through the parser.
      return filterBrackets(token);
   }
   catch (const std::bad_alloc &)
   {
      error("Out of memory");
      m_scannerBroken = true;
      return OVSL_YYerror;
   }
}

// The generated scanner has no way to fail softly when its own buffers
// cannot be allocated, so its fatal-error hook jumps back here instead of
// ending the process. The frames jumped over are plain C frames of the
// generated code and hold nothing that needs destruction.
int OVSL_Lexer::scanWithRecovery(OVSL_YYSTYPE *value)
{
   // Returns 0 when called directly and 1 when fatalScannerError() jumps back. The target is set
   // anew for each token because it is valid only while this function is running.
   if (setjmp(m_fatalErrorTarget) != 0)
   {
      m_scannerBroken = true;
      return OVSL_YYerror;
   }
   return ovsl_yylex(value, m_scanner);
}

// Keeps a list of the scanner's blocks, since a jump out of the scanner can leave blocks that
// nothing else would free.
void *OVSL_Lexer::allocateScannerBlock(size_t size)
{
   void *block = ScannerAllocate(size);
   if (block == nullptr)
      return nullptr;
   try
   {
      m_scannerBlocks.push_back(block);
   }
   catch (const std::bad_alloc &)
   {
      free(block);
      return nullptr;
   }
   return block;
}

void *OVSL_Lexer::reallocateScannerBlock(void *block, size_t size)
{
   if (block == nullptr)
      return allocateScannerBlock(size);
   void *grown = ScannerReallocate(block, size);
   if (grown != nullptr)
   {
      // The block may have moved, so its list entry must follow, or the destructor would free the
      // old address. After a failed call the old block stays valid and listed.
      for (void *&known : m_scannerBlocks)
      {
         if (known == block)
            known = grown;
      }
   }
   return grown;
}

void OVSL_Lexer::freeScannerBlock(void *block)
{
   if (block == nullptr)
      return;
   for (size_t i = 0; i < m_scannerBlocks.size(); i++)
   {
      if (m_scannerBlocks[i] == block)
      {
         // The order of the list has no meaning, so the last entry fills the gap.
         m_scannerBlocks[i] = m_scannerBlocks.back();
         m_scannerBlocks.pop_back();
         break;
      }
   }
   free(block);
}

// Does not return to its caller. The message is recorded first, because the code after the jump
// only marks the scanner as broken.
void OVSL_Lexer::fatalScannerError(const char *message)
{
   error(message);
   longjmp(m_fatalErrorTarget, 1);
}

// Judges a '{' by the token before it: after ')' or T_ELSE it opens a block, after '=' or ',' an
// initializer. Token 0 is the start of the source.
bool OVSL_Lexer::startsBlock() const
{
   switch (m_lastToken)
   {
      case 0:
      case ')':
      case ';':
      case '{':
      case '}':
      case T_CATCH:
      case T_DO:
      case T_ELSE:
      case T_TRY:
      case T_IDENTIFIER:
         return true;
      case ':':
         return m_labelColon;
      default:
         return false;
   }
}

int OVSL_Lexer::filterBrackets(int token)
{
   // This reference is not to be used after a push, which may move the vector's entries.
   OVSL_BracketContext &inner = m_brackets.back();
   switch (token)
   {
      case '(':
      case '[':
         m_brackets.push_back({token, 0});
         break;
      case ')':
      case ']':
      case '}':
         // A surplus closing bracket leaves the bottom entry alone. The kind of bracket being
         // closed is not compared with the opening one.
         if (m_brackets.size() > 1)
            m_brackets.pop_back();
         break;
      case '?':
         inner.pendingQuestions++;
         break;
      case ':':
         // In "case a ? 1 : 2: {" the first colon uses up the pending question and is no label;
         // the second finds none pending and is one, so the brace opens a block. Counts are kept
         // per bracket level, so a '?' outside parentheses does not claim a colon inside them.
         if (inner.pendingQuestions > 0)
         {
            inner.pendingQuestions--;
            m_labelColon = false;
         }
         else
         {
            m_labelColon = (inner.kind == 0) || (inner.kind == '{');
         }
         break;
      case '{':
         if (m_lastToken == '%')
         {
            // After '%' the token itself stays '{', but the level counts as an initializer, so
            // colons inside it are not labels.
            m_brackets.push_back({T_INIT_BRACE, 0});
         }
         else if (startsBlock())
         {
            m_brackets.push_back({'{', 0});
         }
         else
         {
            m_brackets.push_back({T_INIT_BRACE, 0});
            token = T_INIT_BRACE;
         }
         break;
      default:
         break;
   }
   // Stored last, since startsBlock() needs the previous token, and after conversion: a '{'
   // directly inside an initializer follows T_INIT_BRACE and so opens another initializer.
   m_lastToken = token;
   return token;
}

// Room for the whole source and the scanner's end mark, within the
// scanner's int sizes; a larger source is read in pieces.
int OVSL_Lexer::scannerBufferSize() const
{
   return static_cast<int>(std::min<size_t>(m_sourceLength + 2, INT_MAX / 4));
}

size_t OVSL_Lexer::readInput(char *buffer, size_t size)
{
   // Returns 0 once the source is used up. Ten bytes read with a size of 8 arrive as 8, 2 and 0.
   size_t chunk = std::min(size, m_sourceLength - m_readPosition);
   memcpy(buffer, m_source + m_readPosition, chunk);
   m_readPosition += chunk;
   return chunk;
}

void OVSL_Lexer::advance(size_t tokenLength)
{
   // The token covers the offsets from m_tokenStart up to but not including m_tokenEnd, counted in
   // bytes of the source copy.
   m_tokenStart = m_scanPosition;
   m_scanPosition += tokenLength;
   m_tokenEnd = m_scanPosition;
}

void OVSL_Lexer::error(const char *message)
{
   m_compiler->error(m_line, message);
}

void OVSL_Lexer::invalidCharacter(unsigned char c)
{
   // Bytes above 0x7F are shown as the character of that code, so the
   // message itself stays valid UTF-8; a zero byte, which would end the
   // message, is shown as its escape.
   char character[3] = {static_cast<char>(c), 0, 0};
   if (c == 0)
   {
      character[0] = '\\';
      character[1] = '0';
   }
   else if (c >= 0x80)
   {
      // Two-byte UTF-8 form: 0xE9 becomes 0xC3 0xA9.
      character[0] = static_cast<char>(0xC0 | (c >> 6));
      character[1] = static_cast<char>(0x80 | (c & 0x3F));
   }
   char message[64];
   snprintf(message, sizeof(message), "Invalid character '%s' (0x%02X)", character, c);
   error(message);
}

bool OVSL_Lexer::appendToString(const char *bytes, size_t length)
{
   // Only the append that first exceeds the limit returns false; later ones are dropped and return
   // true, so an overflow is signalled once.
   if (m_stringOverflow)
      return true;
   // m_stringLength never exceeds the limit, so the subtraction cannot wrap, while adding the two
   // lengths could.
   if (length > MAX_STRING_LENGTH - m_stringLength)
   {
      m_stringOverflow = true;
      return false;
   }
   memcpy(m_string + m_stringLength, bytes, length);
   m_stringLength += length;
   return true;
}

bool OVSL_Lexer::appendCodeUnitToString(uint32_t codeUnit)
{
   char bytes[3];
   size_t length;
   if (codeUnit < 0x80)
   {
      bytes[0] = static_cast<char>(codeUnit);
      length = 1;
   }
   else if (codeUnit < 0x800)
   {
      bytes[0] = static_cast<char>(0xC0 | (codeUnit >> 6));
      bytes[1] = static_cast<char>(0x80 | (codeUnit & 0x3F));
      length = 2;
   }
   else
   {
      // Three bytes cover values up to 0xFFFF: 0x20AC becomes 0xE2 0x82 0xAC.
      bytes[0] = static_cast<char>(0xE0 | (codeUnit >> 12));
      bytes[1] = static_cast<char>(0x80 | ((codeUnit >> 6) & 0x3F));
      bytes[2] = static_cast<char>(0x80 | (codeUnit & 0x3F));
      length = 3;
   }
   return appendToString(bytes, length);
}

char *OVSL_Lexer::takeString()
{
   m_string[m_stringLength] = 0;
   // The caller owns the copy and must free it; it is null when memory runs out, and the buffer is
   // emptied in either case.
   char *text = strdup(m_string);
   m_stringLength = 0;
   return text;
}

bool OVSL_Lexer::appendToTextBlock(const char *bytes, size_t length)
{
   if (m_textBlockLength + length + 1 > m_textBlockCapacity)
   {
      size_t capacity = (m_textBlockCapacity == 0) ? 8192 : m_textBlockCapacity;
      // Doubles until the text and one spare byte fit: 20000 bytes in total take the capacity from
      // 8192 over 16384 to 32768.
      while (capacity < m_textBlockLength + length + 1)
         capacity *= 2;
      char *grown = static_cast<char *>(ScannerReallocate(m_textBlock, capacity));
      if (grown == nullptr)
         return false;
      m_textBlock = grown;
      m_textBlockCapacity = capacity;
   }
   memcpy(m_textBlock + m_textBlockLength, bytes, length);
   m_textBlockLength += length;
   return true;
}

char *OVSL_Lexer::takeTextBlock()
{
   char *text = static_cast<char *>(malloc(m_textBlockLength + 1));
   if (text != nullptr)
   {
      if (m_textBlockLength > 0)
         memcpy(text, m_textBlock, m_textBlockLength);
      text[m_textBlockLength] = 0;
   }
   // Only the length is reset; the buffer and its capacity serve the next text block. The returned
   // copy belongs to the caller.
   m_textBlockLength = 0;
   return text;
}
