// A search query parsed from an operator's text into words and phrases a
// matching thing's text must or must not contain, and attribute filters.
#include "ovcore-dc-services-search.h"

#include <ovtext.h>

namespace
{
// Splits the query in one pass, with a state for what the current character belongs to, and stores
// the pieces in four containers: words and attribute filters, each either required or excluded. A
// container is created when its first piece arrives, so a null one means that there is no such
// condition. match() then looks for a reason to reject the object and accepts it if there is none.
// Comparison ignores case and finds a piece anywhere in the text.
enum class ScanState
{
   Between,
   Word,
   Values,
   Phrase
};

std::wstring Piece(const wchar_t *start, size_t length)
{
   return std::wstring(start, length);
}

bool ContainsIgnoringCase(const SharedString &text, const wchar_t *piece)
{
   return ov_wcsistr(text.isNull() ? L"" : text.cstr(), piece) != nullptr;
}

// An excluded word the text contains, or a required one it lacks.
bool AnyWordRejects(const StringSet *words, const SharedString &text, bool excluded)
{
   if (words == nullptr)
      return false;
   for (const wchar_t *word : *words)
   {
      // One comparison serves both uses: an excluded word rejects when it is found, a required one
      // when it is missing.
      if (ContainsIgnoringCase(text, word) == excluded)
         return true;
   }
   return false;
}

// The same for the values of attribute filters; an attribute the object
// does not have neither excludes nor requires anything.
template <typename Filters> bool AnyFilterRejects(const Filters *filters, const SearchAttributeProvider &object, bool excluded)
{
   if (filters == nullptr)
      return false;
   for (const auto &filter : *filters)
   {
      SharedString value = object.getAttribute(filter.first.c_str());
      // A null value means the object lacks the attribute, which is not the same as having it
      // empty: an empty value does fail a required one.
      if (!value.isNull() && AnyWordRejects(&filter.second, value, excluded))
         return true;
   }
   return false;
}
} // namespace

void SearchQuery::addWord(const wchar_t *start, size_t length, bool negated)
{
   std::unique_ptr<StringSet> &words = negated ? m_excludedWords : m_includedWords;
   if (words == nullptr)
      words = std::make_unique<StringSet>();
   words->add(Piece(start, length).c_str());
}

// A leading minus negates a filter just as a preceding "not" does. Plain words do not pass through
// here, so "-abc" alone searches for the text with its minus.
StringSet *SearchQuery::attributeValues(const wchar_t *start, size_t length, bool negated)
{
   if ((length > 0) && (*start == L'-'))
   {
      negated = true;
      start++;
      length--;
   }
   std::unique_ptr<AttributeFilters> &filters = negated ? m_excludedAttributes : m_requiredAttributes;
   if (filters == nullptr)
      filters = std::make_unique<AttributeFilters>();
   // Creates the set on first use; naming an attribute twice with the same sign adds to the same
   // set.
   return &(*filters)[Piece(start, length)];
}

// One pass over the text and a closing space, which completes the last word or value.
SearchQuery::SearchQuery(const String &text)
{
   std::wstring scanned = std::wstring(text.cstr()) + L" ";
   const wchar_t *p = scanned.c_str();
   ScanState state = ScanState::Between;
   bool negated = false;
   size_t start = 0;
   // The set of the filter being read, assigned at its colon before the Values state uses it.
   StringSet *values = nullptr;
   for (size_t i = 0; i < scanned.size(); i++)
   {
      wchar_t ch = p[i];
      switch (state)
      {
         case ScanState::Between:
            if (ch == L'"')
            {
               start = i + 1;
               state = ScanState::Phrase;
            }
            else if (ch != L' ')
            {
               start = i;
               state = ScanState::Word;
            }
            break;
         case ScanState::Word:
            // The first colon ends the attribute name. Later ones belong to the value, so "a:b:c"
            // looks for "b:c" in attribute a.
            if (ch == L':')
            {
               values = attributeValues(p + start, i - start, negated);
               negated = false;
               start = i + 1;
               state = ScanState::Values;
            }
            else if (ch == L' ')
            {
               // An unquoted "not" in any case is kept as a flag for the next word, phrase or
               // filter, which clears it. To search for the word itself, it must be quoted.
               if ((i - start == 3) && (wcsncasecmp(p + start, L"not", 3) == 0))
               {
                  negated = true;
               }
               else
               {
                  addWord(p + start, i - start, negated);
                  negated = false;
               }
               state = ScanState::Between;
            }
            break;
         case ScanState::Values:
            if ((ch == L',') || (ch == L' '))
            {
               // Skips empty values, as in "a:x,,y", which yields x and y. A comma stays in this
               // state, a space ends the filter.
               if (i > start)
                  values->add(Piece(p + start, i - start).c_str());
               start = i + 1;
               if (ch == L' ')
                  state = ScanState::Between;
            }
            break;
         case ScanState::Phrase:
            if (ch == L'"')
            {
               addWord(p + start, i - start, negated);
               negated = false;
               state = ScanState::Between;
            }
            break;
      }
   }
}

bool SearchQuery::match(const SearchAttributeProvider &object) const
{
   // The object's text is fetched only if the query has words or phrases to look for.
   if ((m_excludedWords != nullptr) || (m_includedWords != nullptr))
   {
      SharedString text = object.getText();
      if (AnyWordRejects(m_excludedWords.get(), text, true) || AnyWordRejects(m_includedWords.get(), text, false))
         return false;
   }
   return !AnyFilterRejects(m_excludedAttributes.get(), object, true) && !AnyFilterRejects(m_requiredAttributes.get(), object, false);
}
