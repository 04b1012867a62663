// Follows a shell script as /bin/sh will read it, one character at a time, to tell what a
// reference to a variable must look like at the current place: outside quotes, in single or
// double quotes, in a here-document, a comment or arithmetic, inside $(...) (case patterns
// included) and backticks (each read as a script of its own), and inside the arguments of
// eval, trap and alias, whose text the shell reads again as commands (followed by a reader of
// that text).
//
// The reader decides only how a reference is spelled; the value is never part of the script,
// so the first reading never parses a value whatever the reader judges. Inside re-read text
// the reference must reach the second reading unexpanded: those spellings escape every "$"
// and "`" so that they expand in no quoting context of the first reading, judged rightly or
// not. Past text that shells read differently ("$'...'", "((", a "$((" holding what only a
// command could), the reader gives no spelling at all.
//
// Thread-safety: none; one reader follows one script.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <vector>

class ShellReader
{
 public:
   ShellReader();
   ~ShellReader();
   ShellReader(const ShellReader &) = delete;
   ShellReader &operator=(const ShellReader &) = delete;

   // The script's next character.
   void feed(wchar_t c);
   // A reference was written at this place: an expansion whose value only the run knows.
   void feedExpansion();

   // The text that, written at this place, expands the variable; false where no text can
   // (the delimiter of the here-document is quoted, arithmetic with a value that is not a
   // whole number, text read as commands twice over, or past text shells read differently).
   bool reference(const wchar_t *variable, bool wholeNumber, std::wstring *text) const;
   // True when the next character is escaped by a backslash of the script.
   bool escaping() const;

 private:
   enum class Context
   {
      UNQUOTED,
      SINGLE,
      DOUBLE,
      HERE_DOCUMENT,
      QUOTED_HERE_DOCUMENT,
      ARITHMETIC,
      COMMENT
   };
   enum class Kind
   {
      SCRIPT,
      SUBSTITUTION, // $( ... )
      ARITHMETIC,   // $(( ... ))
      HERE_DOCUMENT // the body, up to its delimiter line
   };
   enum class CaseState
   {
      SUBJECT, // after "case", before "in"
      PATTERN, // a pattern, up to its ")"
      BODY     // the commands of a pattern, up to ";;"
   };
   struct HereDocument
   {
      std::wstring delimiter;
      bool quoted = false;
      bool stripTabs = false;
   };
   struct Frame
   {
      Kind kind;
      Context context;
      int parentheses = 0;
      bool escaped = false;
      int dollar = 0;       // 1 after "$", 2 after "$("
      bool closing = false; // arithmetic: after the first ")" of "))"
      int redirection = 0;  // 1 after "<", 2 after "<<", 3 waiting for the delimiter word
      bool stripTabs = false;
      std::wstring word; // the current word without its quotes
      bool wordQuoted = false;
      bool wordExpanded = false;
      bool commandStart = true; // the next word is in command position
      wchar_t previous = 0;     // the character before, outside quotes
      std::vector<CaseState> cases;
      std::unique_ptr<ShellReader> rereader; // the text of eval, trap or alias
      HereDocument body;                     // HERE_DOCUMENT: what ends it
      std::wstring line;                     // HERE_DOCUMENT: the body's current line

      Frame(Kind k, Context c) : kind(k), context(c) {}
   };

   std::vector<Frame> m_frames;
   std::deque<HereDocument> m_pendingBodies;
   std::unique_ptr<ShellReader> m_backticks;
   bool m_backticksInDouble = false;
   bool m_backtickEscape = false;
   bool m_lost = false; // past text that shells read in different ways

   Frame &top() { return m_frames.back(); }
   const Frame &top() const { return m_frames.back(); }
   void feedBackticks(wchar_t c);
   void feedUnquoted(Frame &f, wchar_t c);
   void feedOperator(Frame &f, wchar_t c, wchar_t before);
   void feedDouble(Frame &f, wchar_t c);
   void feedHereDocument(Frame &f, wchar_t c);
   void feedArithmetic(Frame &f, wchar_t c);
   bool feedDollar(Frame &f, wchar_t c);
   bool feedRedirection(Frame &f, wchar_t c);
   void openBackticks(bool inDouble);
   void endWord(Frame &f);
   void readWord(Frame &f, const std::wstring &word, bool atCommand);
   void endCommand(Frame &f);
   void endLine(Frame &f);
   void closeFrame();
   void yield(wchar_t c);
   void yieldUnknown();
   void addToWord(Frame &f, wchar_t c);
   bool reference(const wchar_t *variable, bool wholeNumber, const std::wstring *convey, std::wstring *text) const;
   bool direct(const wchar_t *variable, bool wholeNumber, std::wstring *text) const;
   bool conveyed(const std::wstring &inner, std::wstring *text) const;
};
