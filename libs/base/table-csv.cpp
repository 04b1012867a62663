// Tables read from CSV text: the first record names the columns, quoted fields may span lines.
#include "ovtable.h"

#include <memory>
#include <string>
#include <vector>

namespace
{
// Splits CSV text into records of fields, following quotes across lines.
class CsvReader
{
   const char *m_curr;
   char m_separator;

   // Expects m_curr at the opening quote. Collects the text up to the closing quote, taking
   // separators and line ends as they are, and fails if the text ends first or if something other
   // than a separator or line end follows the closing quote.
   bool readQuoted(std::string *field)
   {
      m_curr++;
      while (true)
      {
         if (*m_curr == 0)
            return false;
         if (*m_curr == '"')
         {
            // A doubled quote stands for one: the first is skipped and the second stored, so
            // "a""b" gives a"b.
            if (m_curr[1] != '"')
               break;
            m_curr++;
         }
         field->push_back(*m_curr++);
      }
      m_curr++;
      return *m_curr == m_separator || *m_curr == '\r' || *m_curr == '\n' || *m_curr == 0;
   }

public:
   CsvReader(const char *text, char separator) : m_curr(text), m_separator(separator) {}

   bool atEnd() const { return *m_curr == 0; }

   // False on malformed input. A blank line gives an empty record.
   bool readRecord(std::vector<std::string> *fields)
   {
      fields->clear();
      if (*m_curr == '\r' || *m_curr == '\n')
      {
         // Takes \r\n as one line end, so that it does not count as two blank lines.
         m_curr += (m_curr[0] == '\r' && m_curr[1] == '\n') ? 2 : 1;
         return true;
      }
      while (true)
      {
         std::string field;
         if (*m_curr == '"')
         {
            if (!readQuoted(&field))
               return false;
         }
         else
         {
            while (*m_curr != 0 && *m_curr != m_separator && *m_curr != '\r' && *m_curr != '\n')
               field.push_back(*m_curr++);
         }
         fields->push_back(std::move(field));
         // A separator promises another field, even an empty one: "a," gives two fields, the
         // second empty.
         if (*m_curr != m_separator)
            break;
         m_curr++;
      }
      // The line end is consumed with its record, so one at the end of the text adds no further
      // record.
      if (*m_curr == '\r')
         m_curr++;
      if (*m_curr == '\n')
         m_curr++;
      return true;
   }
};
} // namespace

// Returns a table that the caller owns, or null for a null text or malformed input. An empty text
// is not an error and gives a table without columns.
Table *Table::createFromCSV(const char *text, char separator)
{
   if (text == nullptr)
      return nullptr;
   // Held by the smart pointer so that the error returns below free the partly filled table.
   auto table = std::make_unique<Table>();
   CsvReader reader(text, separator);
   if (reader.atEnd())
      return table.release();
   std::vector<std::string> fields;
   if (!reader.readRecord(&fields))
      return nullptr;

   for (const std::string &name : fields)
      table->addColumn(String(name.c_str()));
   while (!reader.atEnd())
   {
      // A record with more fields than the header has columns rejects the whole text; one with
      // fewer is accepted, and its remaining cells are not set.
      if (!reader.readRecord(&fields) || fields.size() > static_cast<size_t>(table->getNumColumns()))
         return nullptr;
      if (fields.empty())
         continue;
      int row = table->addRow();
      for (size_t i = 0; i < fields.size(); i++)
         table->setAt(row, static_cast<int>(i), String(fields[i].c_str()));
   }
   return table.release();
}
