// The shell reader: quoting, substitutions, here-documents and re-read command text followed
// character by character, and the spelling of a variable reference for the place reached.
#include "shell-reader.h"

#include <cwchar>
#include <cwctype>

namespace
{
std::wstring Escaped(const std::wstring &text, const wchar_t *special)
{
   std::wstring out;
   for (wchar_t c : text)
   {
      if (wcschr(special, c) != nullptr)
         out += L'\\';
      out += c;
   }
   return out;
}

// eval, trap and alias: their arguments are read as commands again.
bool IsRereaderWord(const std::wstring &word)
{
   return word == L"eval" || word == L"trap" || word == L"alias";
}
} // namespace

ShellReader::ShellReader()
{
   m_frames.emplace_back(Kind::SCRIPT, Context::UNQUOTED);
}

ShellReader::~ShellReader() = default;

void ShellReader::feed(wchar_t c)
{
   if (m_backticks)
   {
      feedBackticks(c);
      return;
   }
   Frame &f = top();
   if (f.dollar != 0 && feedDollar(f, c))
      return;
   if (f.redirection != 0 && feedRedirection(f, c))
      return;
   switch (f.context)
   {
   case Context::UNQUOTED:
      feedUnquoted(f, c);
      break;
   case Context::SINGLE:
      if (c == L'\'')
         f.context = Context::UNQUOTED;
      else
      {
         addToWord(f, c);
         yield(c);
      }
      break;
   case Context::DOUBLE:
      feedDouble(f, c);
      break;
   case Context::HERE_DOCUMENT:
   case Context::QUOTED_HERE_DOCUMENT:
      feedHereDocument(f, c);
      break;
   case Context::ARITHMETIC:
      feedArithmetic(f, c);
      break;
   case Context::COMMENT:
      if (c == L'\n')
      {
         f.context = Context::UNQUOTED;
         f.commandStart = true;
         endCommand(f);
         endLine(f);
      }
      break;
   }
}

void ShellReader::feedExpansion()
{
   if (m_backticks)
   {
      m_backticks->feedExpansion();
      return;
   }
   top().dollar = 0;
   yieldUnknown();
}

bool ShellReader::escaping() const
{
   if (m_backticks)
      return m_backtickEscape || m_backticks->escaping();
   return top().escaped;
}

// Inside backticks a backslash escapes only "$", "`", "\" (and '"' within double quotes),
// quotes or not, and the first other "`" ends them; what remains is a script of its own.
void ShellReader::feedBackticks(wchar_t c)
{
   if (m_backtickEscape)
   {
      m_backtickEscape = false;
      if (c != L'$' && c != L'`' && c != L'\\' && !(m_backticksInDouble && c == L'"'))
         m_backticks->feed(L'\\');
      m_backticks->feed(c);
      return;
   }
   if (c == L'\\')
      m_backtickEscape = true;
   else if (c == L'`')
   {
      m_backticks.reset();
      yieldUnknown();
   }
   else
      m_backticks->feed(c);
}

void ShellReader::feedUnquoted(Frame &f, wchar_t c)
{
   if (f.escaped)
   {
      f.escaped = false;
      if (c != L'\n')
      {
         addToWord(f, c);
         yield(c);
      }
      return;
   }
   const wchar_t before = f.previous;
   f.previous = c;
   switch (c)
   {
   case L'\\':
      f.escaped = true;
      f.wordQuoted = true;
      break;
   case L'\'':
      f.context = Context::SINGLE;
      f.wordQuoted = true;
      break;
   case L'"':
      f.context = Context::DOUBLE;
      f.wordQuoted = true;
      break;
   case L'`':
      f.wordExpanded = true;
      openBackticks(false);
      break;
   case L'$':
      f.dollar = 1;
      f.wordExpanded = true;
      break;
   case L'#':
      if (f.word.empty() && !f.wordQuoted && !f.wordExpanded)
         f.context = Context::COMMENT;
      else
      {
         addToWord(f, c);
         yield(c);
      }
      break;
   case L' ':
   case L'\t':
      endWord(f);
      yield(c);
      break;
   case L'\n':
   case L';':
   case L'&':
   case L'|':
   case L'(':
   case L')':
      feedOperator(f, c, before);
      return;
   case L'<':
   case L'>':
      endWord(f);
      if (c == L'<')
         f.redirection = 1;
      yield(c);
      break;
   default:
      addToWord(f, c);
      yield(c);
      break;
   }
}

// Operators end the word and the command, except where a case statement gives ")" and ";;"
// their own meaning; "((" starts what one shell reads as arithmetic and another as subshells.
void ShellReader::feedOperator(Frame &f, wchar_t c, wchar_t before)
{
   endWord(f);
   CaseState *state = f.cases.empty() ? nullptr : &f.cases.back();
   if (c == L'|' && state != nullptr && *state == CaseState::PATTERN)
      return;
   endCommand(f);
   f.commandStart = true;
   if (c == L'\n')
      endLine(f);
   else if (c == L';' && before == L';' && state != nullptr && *state == CaseState::BODY)
      *state = CaseState::PATTERN;
   else if (c == L'(' && state != nullptr && *state == CaseState::PATTERN)
      return;
   else if (c == L'(' && before == L'(')
      m_lost = true;
   else if (c == L'(' && f.kind == Kind::SUBSTITUTION)
      f.parentheses++;
   else if (c == L')' && state != nullptr && *state == CaseState::PATTERN)
      *state = CaseState::BODY;
   else if (c == L')' && f.kind == Kind::SUBSTITUTION && f.parentheses == 0)
      closeFrame();
   else if (c == L')' && f.kind == Kind::SUBSTITUTION)
      f.parentheses--;
}

void ShellReader::feedDouble(Frame &f, wchar_t c)
{
   if (f.escaped)
   {
      f.escaped = false;
      if (c == L'\n')
         return;
      if (c != L'$' && c != L'`' && c != L'"' && c != L'\\')
      {
         addToWord(f, L'\\');
         yield(L'\\');
      }
      addToWord(f, c);
      yield(c);
      return;
   }
   switch (c)
   {
   case L'\\':
      f.escaped = true;
      break;
   case L'"':
      f.context = Context::UNQUOTED;
      break;
   case L'`':
      f.wordExpanded = true;
      openBackticks(true);
      break;
   case L'$':
      f.dollar = 1;
      f.wordExpanded = true;
      break;
   default:
      addToWord(f, c);
      yield(c);
      break;
   }
}

// The body ends at a line that is its delimiter (leading tabs removed for "<<-"). With
// the delimiter unquoted, "$", "`" and "\" work as in double quotes; quotes are text.
void ShellReader::feedHereDocument(Frame &f, wchar_t c)
{
   if (c == L'\n' && !f.escaped)
   {
      size_t start = f.body.stripTabs ? f.line.find_first_not_of(L'\t') : 0;
      bool last = (f.line.compare(start == std::wstring::npos ? f.line.size() : start, std::wstring::npos, f.body.delimiter) == 0);
      f.line.clear();
      if (last)
      {
         m_frames.pop_back();
         endLine(top());
      }
      return;
   }
   if (f.context == Context::QUOTED_HERE_DOCUMENT)
   {
      f.line += c;
      return;
   }
   if (f.escaped)
   {
      f.escaped = false;
      f.line += L'\\';
      f.line += c;
      return;
   }
   f.line += c;
   if (c == L'\\')
      f.escaped = true;
   else if (c == L'$')
      f.dollar = 1;
   else if (c == L'`')
      openBackticks(false);
}

// One shell falls back to reading "$((...))" as a command substitution when its text is not
// arithmetic: text that only a command could hold (quotes, separators, a word that re-reads
// commands) leaves the reader unable to tell.
void ShellReader::feedArithmetic(Frame &f, wchar_t c)
{
   if (iswalnum(c) || c == L'_')
      f.word += c;
   else
   {
      if (IsRereaderWord(f.word))
         m_lost = true;
      f.word.clear();
   }
   if (wcschr(L"'\";\n\\#", c) != nullptr)
      m_lost = true;
   if (f.closing)
   {
      f.closing = false;
      if (c == L')')
      {
         closeFrame();
         return;
      }
   }
   if (c == L'(')
      f.parentheses++;
   else if (c == L')' && f.parentheses > 0)
      f.parentheses--;
   else if (c == L')')
      f.closing = true;
   else if (c == L'$')
      f.dollar = 1;
   else if (c == L'`')
      openBackticks(false);
}

// After "$": "$(" opens a command substitution, "$((" arithmetic; any other expansion
// leaves the character to the current context. True when the character was taken.
bool ShellReader::feedDollar(Frame &f, wchar_t c)
{
   if (f.dollar == 1)
   {
      if (c == L'(')
      {
         f.dollar = 2;
         return true;
      }
      f.dollar = 0;
      if (c == L'\'' && f.context == Context::UNQUOTED)
         m_lost = true;
      yield(L'$');
      return false;
   }
   f.dollar = 0;
   if (c == L'(')
   {
      m_frames.emplace_back(Kind::ARITHMETIC, Context::ARITHMETIC);
      return true;
   }
   m_frames.emplace_back(Kind::SUBSTITUTION, Context::UNQUOTED);
   feed(c);
   return true;
}

// "<<" and "<<-" make the next word the delimiter of a here-document whose body starts
// on the next line. True when the character was taken.
bool ShellReader::feedRedirection(Frame &f, wchar_t c)
{
   if (f.redirection == 1)
   {
      f.redirection = (c == L'<') ? 2 : 0;
      if (f.redirection == 2)
         yield(c);
      return f.redirection == 2;
   }
   if (f.redirection == 2)
   {
      f.redirection = 3;
      f.stripTabs = (c == L'-');
      if (f.stripTabs)
         yield(c);
      return f.stripTabs;
   }
   return false;
}

void ShellReader::openBackticks(bool inDouble)
{
   m_backticks = std::make_unique<ShellReader>();
   m_backticksInDouble = inDouble;
   m_backtickEscape = false;
}

// A word of the text itself spelling eval, trap or alias (quoted or not, expanded not)
// makes the rest of the command text that the shell reads again. Taking a word for one
// where it is none only makes references more careful.
void ShellReader::endWord(Frame &f)
{
   if (f.word.empty() && !f.wordQuoted && !f.wordExpanded)
      return;
   const bool atCommand = f.commandStart;
   const bool literal = !f.wordExpanded;
   f.commandStart = false;
   if (f.redirection == 3)
   {
      m_pendingBodies.push_back({f.word, f.wordQuoted, f.stripTabs});
      f.redirection = 0;
   }
   else if (literal)
      readWord(f, f.word, atCommand);
   f.word.clear();
   f.wordQuoted = false;
   f.wordExpanded = false;
}

void ShellReader::readWord(Frame &f, const std::wstring &word, bool atCommand)
{
   static const wchar_t *const keepCommandPosition[] = {L"if", L"then", L"else", L"elif", L"do", L"while", L"until", L"!", L"{", L"time"};
   CaseState *state = f.cases.empty() ? nullptr : &f.cases.back();
   if (!f.rereader && IsRereaderWord(word))
      f.rereader = std::make_unique<ShellReader>();
   if (atCommand && word == L"case")
      f.cases.push_back(CaseState::SUBJECT);
   else if (state != nullptr && *state == CaseState::SUBJECT && word == L"in")
      *state = CaseState::PATTERN;
   else if (state != nullptr && (*state == CaseState::PATTERN || atCommand) && word == L"esac")
      f.cases.pop_back();
   for (const wchar_t *reserved : keepCommandPosition)
   {
      if (atCommand && word == reserved)
         f.commandStart = true;
   }
}

void ShellReader::endCommand(Frame &f)
{
   f.rereader.reset();
}

void ShellReader::endLine(Frame &f)
{
   f.redirection = 0;
   if (m_pendingBodies.empty())
      return;
   HereDocument body = m_pendingBodies.front();
   m_pendingBodies.pop_front();
   m_frames.emplace_back(Kind::HERE_DOCUMENT, body.quoted ? Context::QUOTED_HERE_DOCUMENT : Context::HERE_DOCUMENT);
   top().body = body;
}

void ShellReader::closeFrame()
{
   m_frames.pop_back();
   yieldUnknown();
}

void ShellReader::yield(wchar_t c)
{
   Frame &f = top();
   if (f.rereader)
      f.rereader->feed(c);
}

// An expansion: no word it is part of is eval, and no line it stands on ends a here-document.
void ShellReader::yieldUnknown()
{
   Frame &f = top();
   f.wordExpanded = true;
   if (f.kind == Kind::HERE_DOCUMENT)
      f.line += L'$';
   if (f.rereader)
      f.rereader->feedExpansion();
}

void ShellReader::addToWord(Frame &f, wchar_t c)
{
   f.word += c;
}

bool ShellReader::reference(const wchar_t *variable, bool wholeNumber, std::wstring *text) const
{
   return reference(variable, wholeNumber, nullptr, text);
}

// Inside re-read text, the first reading must leave the reference itself, spelled for the
// second reading (the re-reader's own answer), as literal text: "convey". A value read
// twice over (re-read text inside re-read text of one reading) has no such spelling.
bool ShellReader::reference(const wchar_t *variable, bool wholeNumber, const std::wstring *convey, std::wstring *text) const
{
   if (m_lost)
      return false;
   const ShellReader *rereader = nullptr;
   int rereaders = 0;
   for (const Frame &f : m_frames)
   {
      if (f.rereader)
      {
         rereader = f.rereader.get();
         rereaders++;
      }
   }
   std::wstring inner;
   if (rereader != nullptr)
   {
      if (convey != nullptr || rereaders > 1 || !rereader->reference(variable, wholeNumber, nullptr, &inner))
         return false;
      convey = &inner;
   }
   if (m_backticks)
   {
      std::wstring child;
      if (!m_backticks->reference(variable, wholeNumber, convey, &child))
         return false;
      *text = Escaped(child, m_backticksInDouble ? L"\\`$\"" : L"\\`$");
      return true;
   }
   return (convey != nullptr) ? conveyed(*convey, text) : direct(variable, wholeNumber, text);
}

bool ShellReader::direct(const wchar_t *variable, bool wholeNumber, std::wstring *text) const
{
   const std::wstring expansion = std::wstring(L"${") + variable + L"}";
   switch (top().context)
   {
   case Context::UNQUOTED:
      *text = L"\"" + expansion + L"\"";
      return true;
   case Context::SINGLE:
      *text = L"'\"" + expansion + L"\"'";
      return true;
   case Context::ARITHMETIC:
      *text = expansion;
      return wholeNumber;
   case Context::QUOTED_HERE_DOCUMENT:
      return false;
   default:
      *text = expansion;
      return true;
   }
}

// Every "$" and "`" escaped, so that a misjudged context still expands nothing.
bool ShellReader::conveyed(const std::wstring &inner, std::wstring *text) const
{
   switch (top().context)
   {
   case Context::UNQUOTED:
      *text = Escaped(inner, L"$`\"\\'");
      return true;
   case Context::SINGLE:
      *text = L"'" + Escaped(inner, L"$`\"\\'") + L"'";
      return true;
   case Context::DOUBLE:
      *text = Escaped(inner, L"$`\"\\");
      return true;
   case Context::HERE_DOCUMENT:
   case Context::QUOTED_HERE_DOCUMENT:
   case Context::COMMENT:
      *text = Escaped(inner, L"$`\\");
      return true;
   case Context::ARITHMETIC:
      return false;
   }
   return false;
}
