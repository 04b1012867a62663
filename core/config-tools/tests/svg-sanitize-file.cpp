// Sanitizes the SVG file named on its command line in place, for the browser
// check (svg-browser-check.py): exits 0 when the file was rewritten, 1 when
// the sanitizer refused it, 2 when the file cannot be read or written.
#include <ovcore-config-tools-svg.h>

#include <fstream>
#include <iterator>
#include <string>

int main(int argc, char *argv[])
{
   if (argc != 2)
      return 2;
   std::ifstream input(argv[1], std::ios::binary);
   if (!input)
      return 2;
   std::string image((std::istreambuf_iterator<char>(input)), std::istreambuf_iterator<char>());
   std::string sanitized;
   if (!SanitizeSVGData(image, &sanitized))
      return 1;
   std::ofstream output(argv[1], std::ios::binary | std::ios::trunc);
   output << sanitized;
   return output.good() ? 0 : 2;
}
