// What a statement does to the set of tables a database has, read from its
// text without asking the database, so that a set kept beside the database
// follows the changes made through it. Not installed.
#pragma once

#include <string>
#include <vector>

struct TableSetChange
{
   enum class Kind
   {
      None,    // the set stays as it was
      Create,  // names: the new table
      Drop,    // names: the tables dropped
      Rename,  // names: the old name, then the new one
      Unknown  // may change the set in a way the text does not tell: ask the database again
   };
   Kind kind = Kind::None;
   std::vector<std::wstring> names; // unquoted, as written
};

// Quoted or qualified names, several statements in one text and forms that
// create or drop views, schemas or extensions are Unknown; temporary tables
// are in no database's list, so they change nothing.
TableSetChange TableSetChangeOf(const wchar_t *statement);
