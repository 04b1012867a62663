// Builds a database creation script of one dialect from schema fragments.
//
// A fragment is plain SQL: statements that each end with ";" at the end of a
// line, column types written as the portable macros "$SQL:TEXT",
// "$SQL:TXT4K", "$SQL:INT64", "$SQL:BLOB" and "$SQL:DOUBLE", "$SQL:SYNTAX"
// for the quoted dialect name that the database library reads back, and
// "$SQL:KEY_ORDER" after a table's closing parenthesis for the clause that
// stores its rows in the order of its key (empty where there is none). Macros
// are expanded outside quoted literals only, through the same type table the
// database manager uses, so the scripts and the manager never disagree.
//
// The database manager runs a script with a simple statement splitter that
// knows quotes, ";" and routine bodies but not comments, so anything that
// splitter would cut wrongly is refused here, before it reaches a database.
// Stateless; safe from any thread.
#pragma once

#include <string>
#include <vector>

struct SchemaFragment
{
   std::string name; // shown in refusal messages
   std::string text;
};

// Dialect code (DB_SYNTAX_SQLITE, DB_SYNTAX_PGSQL ...) of a script type name
// such as "sqlite" or "pgsql"; -1 for a type without a creation script.
int CreationScriptSyntax(const std::string &type);

// What a script holds: everything, or (for the schema of export files) the
// tables, indexes and schema version rows without any other seed rows.
enum class ScriptContent
{
   Full,
   SchemaOnly
};

// Appends every statement of the fragments, in order, to script as
// "<statement>;\n". On the first refusal returns false with
// "<fragment>:<line>: <reason>" in error; script is then incomplete.
bool BuildCreationScript(const std::vector<SchemaFragment> &fragments, int syntax, std::string *script, std::string *error,
                         ScriptContent content = ScriptContent::Full);
