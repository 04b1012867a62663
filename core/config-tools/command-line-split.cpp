// Splitting of an agent action's command line into words, where blanks separate words and
// quotes group them.
#include "ovcore-config-tools-commandline.h"

#include <ovstring.h>

namespace
{
// Splits a command with a state machine that reads one character at a time and collects the
// current word. Quotes are dropped and may open in the middle of a word, and a backslash is an
// ordinary character.
enum class SplitState
{
   BETWEEN,
   UNQUOTED,
   DOUBLE_QUOTED,
   SINGLE_QUOTED
};

bool IsQuote(wchar_t ch)
{
   return (ch == L'"') || (ch == L'\'');
}

SplitState QuoteState(wchar_t ch)
{
   return (ch == L'"') ? SplitState::DOUBLE_QUOTED : SplitState::SINGLE_QUOTED;
}
} // namespace

StringList SplitCommandLine(const wchar_t *command)
{
   StringList words;
   StringBuffer word;
   SplitState state = SplitState::BETWEEN;
   for (const wchar_t *p = command; *p != 0; p++)
   {
      wchar_t ch = *p;
      switch (state)
      {
      case SplitState::BETWEEN:
         if (ch == L' ')
            break;
         // The first character of a word may itself be a quote, so it is handled by the unquoted
         // case.
         state = SplitState::UNQUOTED;
         [[fallthrough]];
      case SplitState::UNQUOTED:
         if (ch == L' ')
         {
            words.add(word);
            word.clear();
            state = SplitState::BETWEEN;
         }
         else if (IsQuote(ch))
         {
            state = QuoteState(ch);
         }
         else
         {
            word.append(ch);
         }
         break;
      case SplitState::DOUBLE_QUOTED:
      case SplitState::SINGLE_QUOTED:
         // Closing a quote does not end the word: a"b c"d gives the single word ab cd. The other
         // kind of quote is plain text here.
         if (ch == ((state == SplitState::DOUBLE_QUOTED) ? L'"' : L'\''))
            state = SplitState::UNQUOTED;
         else
            word.append(ch);
         break;
      }
   }
   // Adds a last word with no blank after it, even when its quote was left open. An empty command
   // gives one empty word, so the list is never empty.
   if ((state != SplitState::BETWEEN) || (words.size() == 0))
      words.add(word);
   return words;
}
