// Build-time tool: writes the creation script of one database type from the
// schema fragments given in order; with --schema-only the tables and schema
// version rows alone, as the schema of export files.
//   ovschema-gen <sqlite|pgsql> [--schema-only] <output file> <fragment>...
#include "creation-script.h"
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

static bool ReadFragment(const char *path, SchemaFragment *fragment)
{
   std::ifstream in(path, std::ios::binary);
   if (!in)
      return false;
   std::ostringstream text;
   text << in.rdbuf();
   fragment->name = path;
   fragment->text = text.str();
   return !in.bad();
}

// Written beside the target and renamed over it, so a failed run never leaves a half script.
static bool WriteScript(const std::string &path, const std::string &script)
{
   std::string temporary = path + ".tmp";
   {
      std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
      out << script;
      if (!out.flush())
         return false;
   }
   return rename(temporary.c_str(), path.c_str()) == 0;
}

int main(int argc, char *argv[])
{
   ScriptContent content = ScriptContent::Full;
   if (argc > 2 && !strcmp(argv[2], "--schema-only"))
   {
      content = ScriptContent::SchemaOnly;
      argv[2] = argv[1];
      argv++;
      argc--;
   }
   if (argc < 4)
   {
      fprintf(stderr, "usage: %s <sqlite|pgsql> [--schema-only] <output file> <fragment>...\n", argv[0]);
      return 2;
   }
   int syntax = CreationScriptSyntax(argv[1]);
   if (syntax < 0)
   {
      fprintf(stderr, "%s: unknown database type \"%s\"\n", argv[0], argv[1]);
      return 2;
   }
   std::vector<SchemaFragment> fragments(argc - 3);
   for (int i = 3; i < argc; i++)
   {
      if (!ReadFragment(argv[i], &fragments[i - 3]))
      {
         fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[i]);
         return 1;
      }
   }
   std::string script, error;
   if (!BuildCreationScript(fragments, syntax, &script, &error, content))
   {
      fprintf(stderr, "%s: schema fragment refused: %s\n", argv[0], error.c_str());
      return 1;
   }
   if (!WriteScript(argv[2], script))
   {
      fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[2]);
      return 1;
   }
   return 0;
}
