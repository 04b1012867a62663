// Prints a new random GUID, for operators who need one in a configuration.
#include <ovgetopt.h>
#include <ovinit.h>
#include <ovuuid.h>
#include <ovversion.h>
#include <cstdio>

static void PrintHelp()
{
   printf("Usage: ovgenguid [<options>]\n"
          "Valid options are:\n"
          "   -h           : Display help and exit.\n"
          "   -n           : Do not add newline.\n"
          "   -v           : Display version and exit.\n");
}

int main(int argc, char *argv[])
{
   InitOrvaneProcess(true, false);

   bool newLine = true;
   int ch;
   while ((ch = getoptA(argc, argv, "hnv")) != -1)
   {
      switch (ch)
      {
      case 'h':
         PrintHelp();
         return 0;
      case 'n':
         newLine = false;
         break;
      case 'v':
         printf("Orvane GUID Generation Tool Version %s\n", ORVANE_VERSION_STRING_A);
         return 0;
      default:
         return 1;
      }
   }

   uuid_t guid;
   _uuid_generate(guid);
   char text[UUID_TEXT_LEN];
   printf("%s%s", _uuid_to_stringA(guid, text), newLine ? "\n" : "");
   return 0;
}
