// Reading a statement's effect on the table set from its words.
#include "table-set-change.h"

#include <cwchar>
#include <cwctype>
#include <initializer_list>

namespace
{
struct Token
{
   enum class Type
   {
      Word,
      Quoted, // a name in double quotes or back-quotes
      Mark    // one punctuation character
   };
   Type type;
   std::wstring text;
};

bool IsWordStart(wchar_t c)
{
   return iswalpha(c) || (c == L'_');
}

bool IsWordPart(wchar_t c)
{
   return iswalnum(c) || (c == L'_') || (c == L'$');
}

// Skips blanks, comments and string literals; literals take no part in
// what the statement does to the table set.
std::vector<Token> Tokenize(const wchar_t *text)
{
   std::vector<Token> tokens;
   const wchar_t *p = text;
   while (*p != 0)
   {
      if (iswspace(*p))
         p++;
      else if ((p[0] == L'-') && (p[1] == L'-'))
         while ((*p != 0) && (*p != L'\n'))
            p++;
      else if ((p[0] == L'/') && (p[1] == L'*'))
      {
         for (p += 2; (*p != 0) && !((p[0] == L'*') && (p[1] == L'/')); p++)
            ;
         p += (*p != 0) ? 2 : 0;
      }
      else if ((*p == L'\'') || (*p == L'"') || (*p == L'`'))
      {
         wchar_t quote = *p++;
         std::wstring content;
         while ((*p != 0) && !((p[0] == quote) && (p[1] != quote)))
         {
            if (*p == quote)
               p++;
            content.push_back(*p++);
         }
         p += (*p != 0) ? 1 : 0;
         if (quote != L'\'')
            tokens.push_back({Token::Type::Quoted, content});
      }
      else if (IsWordStart(*p))
      {
         const wchar_t *start = p;
         while (IsWordPart(*p))
            p++;
         tokens.push_back({Token::Type::Word, std::wstring(start, p)});
      }
      else
         tokens.push_back({Token::Type::Mark, std::wstring(1, *p++)});
   }
   return tokens;
}

class Reader
{
public:
   explicit Reader(std::vector<Token> tokens) : m_tokens(std::move(tokens)) {}

   bool atEnd() const { return m_next >= m_tokens.size(); }

   bool isWord(const wchar_t *word) const
   {
      return !atEnd() && (m_tokens[m_next].type == Token::Type::Word) && (wcscasecmp(m_tokens[m_next].text.c_str(), word) == 0);
   }

   bool isAnyWord(std::initializer_list<const wchar_t *> words) const
   {
      for (const wchar_t *word : words)
         if (isWord(word))
            return true;
      return false;
   }

   bool isMark(wchar_t mark) const
   {
      return !atEnd() && (m_tokens[m_next].type == Token::Type::Mark) && (m_tokens[m_next].text[0] == mark);
   }

   // Takes the word when it comes next.
   bool take(const wchar_t *word)
   {
      if (!isWord(word))
         return false;
      m_next++;
      return true;
   }

   bool takeMark(wchar_t mark)
   {
      if (!isMark(mark))
         return false;
      m_next++;
      return true;
   }

   // A plain name not followed by a qualifier's dot; empty otherwise.
   std::wstring takeName()
   {
      if (atEnd() || (m_tokens[m_next].type != Token::Type::Word))
         return std::wstring();
      std::wstring name = m_tokens[m_next++].text;
      return isMark(L'.') ? std::wstring() : name;
   }

   // Several statements: the words of all of them after the first separator.
   bool holdsMoreThanOneStatement() const
   {
      for (size_t i = 0; i + 1 < m_tokens.size(); i++)
         if ((m_tokens[i].type == Token::Type::Mark) && (m_tokens[i].text[0] == L';'))
            return true;
      return false;
   }

   bool mentionsAnyWord(std::initializer_list<const wchar_t *> words) const
   {
      for (const Token &token : m_tokens)
         for (const wchar_t *word : words)
            if ((token.type == Token::Type::Word) && (wcscasecmp(token.text.c_str(), word) == 0))
               return true;
      return false;
   }

private:
   std::vector<Token> m_tokens;
   size_t m_next = 0;
};

const TableSetChange UNKNOWN{TableSetChange::Kind::Unknown, {}};
const TableSetChange NONE{TableSetChange::Kind::None, {}};

// Objects whose creation or removal leaves every table where it was.
bool IsBesideTables(const Reader &reader)
{
   return reader.isAnyWord({L"INDEX", L"UNIQUE", L"TRIGGER", L"SEQUENCE", L"FUNCTION", L"PROCEDURE"});
}

TableSetChange ReadCreate(Reader &reader)
{
   if (reader.take(L"OR"))
      reader.take(L"REPLACE");
   if (reader.isAnyWord({L"TEMP", L"TEMPORARY"}) || IsBesideTables(reader))
      return NONE;
   reader.take(L"UNLOGGED");
   if (!reader.take(L"TABLE"))
      return UNKNOWN;
   if (reader.take(L"IF") && !(reader.take(L"NOT") && reader.take(L"EXISTS")))
      return UNKNOWN;
   std::wstring name = reader.takeName();
   return name.empty() ? UNKNOWN : TableSetChange{TableSetChange::Kind::Create, {name}};
}

// "TABLE [IF EXISTS]" after DROP or ALTER.
bool TakeTableIfExists(Reader &reader)
{
   return reader.take(L"TABLE") && (!reader.take(L"IF") || reader.take(L"EXISTS"));
}

// CASCADE may take views with the tables, and views are in some engines' lists.
TableSetChange ReadDrop(Reader &reader)
{
   if (IsBesideTables(reader))
      return NONE;
   if (!TakeTableIfExists(reader))
      return UNKNOWN;
   TableSetChange change{TableSetChange::Kind::Drop, {}};
   do
   {
      std::wstring name = reader.takeName();
      if (name.empty())
         return UNKNOWN;
      change.names.push_back(name);
   } while (reader.takeMark(L','));
   reader.take(L"RESTRICT");
   return reader.atEnd() ? change : UNKNOWN;
}

// "RENAME TO" renames the table; "RENAME [COLUMN] a TO b" a column.
TableSetChange ReadAlter(Reader &reader)
{
   if (IsBesideTables(reader))
      return NONE;
   if (!TakeTableIfExists(reader))
      return UNKNOWN;
   reader.take(L"ONLY");
   std::wstring oldName = reader.takeName();
   if (oldName.empty())
      return UNKNOWN;
   if (!(reader.take(L"RENAME") && reader.take(L"TO")))
      return NONE;
   std::wstring newName = reader.takeName();
   return newName.empty() ? UNKNOWN : TableSetChange{TableSetChange::Kind::Rename, {oldName, newName}};
}
} // namespace

// Most statements are rows read or written: they are told by their first
// word, without taking the text apart.
static bool MayChangeTables(const wchar_t *statement)
{
   const wchar_t *p = statement;
   while (iswspace(*p))
      p++;
   for (const wchar_t *word : {L"CREATE", L"DROP", L"ALTER", L"--", L"/*"})
      if (wcsncasecmp(p, word, wcslen(word)) == 0)
         return true;
   return wcschr(p, L';') != nullptr;
}

TableSetChange TableSetChangeOf(const wchar_t *statement)
{
   if (!MayChangeTables(statement))
      return NONE;
   Reader reader(Tokenize(statement));
   if (reader.holdsMoreThanOneStatement())
      return reader.mentionsAnyWord({L"CREATE", L"DROP", L"ALTER"}) ? UNKNOWN : NONE;
   if (reader.take(L"CREATE"))
      return ReadCreate(reader);
   if (reader.take(L"DROP"))
      return ReadDrop(reader);
   if (reader.take(L"ALTER"))
      return ReadAlter(reader);
   return NONE;
}
