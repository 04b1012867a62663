// Stands in for a local command: writes every argument after the first,
// each ended by a zero byte, to the file the first names, so a test sees
// exactly which arguments the program got.
#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
   if (argc < 2)
      return 2;
   FILE *out = fopen(argv[1], "wb");
   if (out == nullptr)
      return 3;
   for (int i = 2; i < argc; i++)
      fwrite(argv[i], 1, strlen(argv[i]) + 1, out);
   fclose(out);
   return 0;
}
