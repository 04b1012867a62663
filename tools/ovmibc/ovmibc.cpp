// ovmibc: compiles SMIv1 and SMIv2 MIB modules into the compiled MIB file
// that the server loads to name SNMP objects.
#include "mib-compiler.h"
#include "mib-messages.h"
#include "mib-parser-state.h"

#include <ovversion.h>
#include <ovgetopt.h>
#include <ovinit.h>
#include <ovsnmp-codes.h>
#include <ovsnmp-mib.h>
#include <ovterminal.h>
#include <ovunicode.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

// Drives a compilation from command line to saved file. Options fill the shared settings, the
// sources are collected and parsed into a list of modules, and that list is resolved in place and
// then consumed to build the tree that is saved. Each stage needs the one before it to be
// complete. In machine mode the lines carry prefixes: P for a step, F for a file, S for the final
// status. Failures leave through the common exit routine, which honours the pause option.
#define OUTPUT_FILE_NAME_SIZE 259

static void PrintBanner()
{
   WriteToTerminal(L"Orvane MIB Compiler  Version " ORVANE_VERSION_STRING L"\n"
                   L"Compiles SMIv1 and SMIv2 MIB modules into the server's compiled MIB file.\n\n");
}

static void PrintHelp()
{
   WriteToTerminal(L"Usage:\n\n"
                   L"ovmibc [options] source1 ... sourceN\n\n"
                   L"Valid options:\n"
                   L"   -a        : Compile all input files (continue after file parsing errors)\n"
                   L"   -d <dir>  : Include all MIB files from given directory to compilation\n"
                   L"   -e <ext>  : Specify file extensions (default extension: \"mib\")\n"
                   L"   -m        : Produce machine-readable output\n"
                   L"   -o <file> : Set output file name (default is orvane.cmib)\n"
                   L"   -P        : Pause before exit\n"
                   L"   -r        : Scan sub-directories\n"
                   L"   -s        : Strip descriptions from MIB objects\n"
                   L"   -u        : Do not compress output file\n"
                   L"   -z        : Compress output file\n"
                   L"Note: compression is ON by default, so option -z effectively does nothing\n"
                   L"      and left only for backward compatibility.\n\n");
}

static std::string LowerCase(std::string text)
{
   // The cast-free unsigned char parameter matters: tolower is undefined for negative values,
   // which plain char can yield for bytes above 127.
   std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
   return text;
}

// False after -h; exits on an unknown option.
static bool ReadOptions(int argc, char *argv[])
{
   int ch;
   opterr = 1;
   while ((ch = getoptA(argc, argv, "ad:e:hmo:Prsuz")) != -1)
   {
      switch (ch)
      {
         case 'a':
            g_mibc.compileAll = true;
            break;
         case 'd':
            g_mibc.directories.emplace_back(optarg);
            break;
         case 'e':
            // Adds to the default "mib" and does not replace it. Lower case is required because
            // the scan lowers a file's extension before looking it up.
            g_mibc.extensions.insert(LowerCase(optarg));
            break;
         case 'h':
            return false;
         case 'm':
            g_mibc.machineReadable = true;
            break;
         case 'o':
            g_mibc.outputFile = std::string(optarg).substr(0, OUTPUT_FILE_NAME_SIZE);
            break;
         case 'P':
            g_mibc.pause = true;
            break;
         case 'r':
            g_mibc.recursive = true;
            break;
         case 's':
            g_mibc.saveFlags |= SMT_SKIP_DESCRIPTIONS;
            break;
         case 'u':
            // Compression starts switched on, and of several -u and -z options the last one wins.
            g_mibc.saveFlags &= ~SMT_COMPRESS_DATA;
            break;
         case 'z':
            g_mibc.saveFlags |= SMT_COMPRESS_DATA;
            break;
         default:
            // Leaves directly, so there is no pause here even when -P came earlier.
            exit(255);
      }
   }
   for (int i = optind; i < argc; i++)
      g_mibc.files.emplace_back(argv[i]);
   return true;
}

// A file that cannot be read or yields no module is reported; the run
// goes on without it only when every file is to be compiled regardless.
static MibModuleList ParseSources(const std::vector<std::string> &sources)
{
   MibModuleList modules;
   for (const std::string &path : sources)
   {
      if (g_mibc.interactive)
         ShowMibProgress(path.c_str());
      else if (g_mibc.machineReadable)
         WriteToTerminalEx(L"F:%hs\n", path.c_str());
      else
         WriteToTerminalEx(L"Parsing MIB file %hs\n", path.c_str());

      FILE *file = fopen(path.c_str(), "r");
      if (file == nullptr)
      {
         // errno must be read before another call can change it. Without -a this call does not
         // return.
         ReportMibMessage(MIBC_CANNOT_OPEN_FILE, path.c_str(), strerror(errno));
         continue;
      }
      std::unique_ptr<MibModule> module = ParseMibFile(file, path.c_str());
      fclose(file);
      if (module == nullptr)
      {
         // The parser has returned no module; without -a that ends the run here, whatever was or
         // was not reported before.
         if (!g_mibc.compileAll)
            ExitMibCompiler(1);
         continue;
      }
      // Sources arrive in sorted order, so the module from the first path is kept. A repeat is
      // only a warning: the run continues even without -a, and the second module is freed at the
      // end of this pass.
      bool known = std::any_of(modules.begin(), modules.end(), [&](const std::unique_ptr<MibModule> &m) { return m->name == module->name; });
      if (known)
         ReportMibMessage(MIBC_MODULE_REDEFINED, module->name.c_str());
      else
         modules.push_back(std::move(module));
   }
   return modules;
}

static void ReportFailure(int code, const char *machineText, const wchar_t *text)
{
   // The code appears only in machine output; people see just the text.
   if (g_mibc.machineReadable)
      WriteToTerminalEx(L"S:%d:%hs\n", code, machineText);
   else
      WriteToTerminalEx(L"\33[31;1mERROR\33[0m: %ls\n", text);
}

static int SaveTree(SNMP_MIBObject *root)
{
   wchar_t *fileName = WideStringFromUTF8String(g_mibc.outputFile.c_str());
   uint32_t result = SnmpSaveMIBTree(fileName, root, g_mibc.saveFlags);
   // The wide name is owned here and is needed only for the save.
   MemFree(fileName);
   if (result == SNMP_ERR_SUCCESS)
   {
      if (g_mibc.machineReadable)
         WriteToTerminal(L"S:0:Success\n");
      else
         WriteToTerminal(L"\33[32;1mCOMPLETED\33[0m\n");
      return 0;
   }
   if (g_mibc.machineReadable)
      WriteToTerminalEx(L"S:%d:%ls\n", static_cast<int>(result), SnmpGetErrorText(result));
   else
      WriteToTerminalEx(L"\33[31;1mERROR\33[0m: Cannot save output file %hs (%ls)\n", g_mibc.outputFile.c_str(), SnmpGetErrorText(result));
   return 1;
}

int main(int argc, char *argv[])
{
   InitOrvaneProcess(true, false);
   bool go = ReadOptions(argc, argv);
   // Comes after the options because -m must suppress the banner. Since -h stops option reading,
   // an -m placed after it has no effect.
   if (!g_mibc.machineReadable)
      PrintBanner();
   if (!go)
   {
      PrintHelp();
      return 0;
   }
   // Must precede the first step message, since progress lines and their clearing depend on it.
   // They use carriage returns, which would clutter redirected output.
   g_mibc.interactive = isatty(fileno(stdout)) && !g_mibc.machineReadable;

   std::vector<std::string> sources = CollectMibSources();
   if (sources.empty())
   {
      ReportFailure(99, "No source files", L"No source files given");
      ExitMibCompiler(1);
   }

   PrintMibStep("Parsing source files");
   MibModuleList modules = ParseSources(sources);
   // Reached with -a when every source failed to open or parse.
   if (modules.empty())
   {
      ReportFailure(98, "No MIB modules compiled", L"No MIB modules compiled");
      ExitMibCompiler(1);
   }
   PrintMibStep("Resolving imports");
   // Has to run before objects are resolved, because identifiers and type names defined elsewhere
   // are found through the import targets it fills in.
   ResolveMibImports(modules);
   PrintMibStep("Resolving object identifiers");
   ResolveMibObjects(modules);
   PrintMibStep("Creating MIB tree");
   // Needs numeric identifiers, and empties the modules as it goes, so they cannot be used after
   // this.
   SNMP_MIBObject *root = BuildMibTree(modules);
   // Blanks the last progress line, 77 columns wide, so the result does not print over its
   // remains.
   if (g_mibc.interactive)
      WriteToTerminalEx(L"   %-74hs\r", "");
   int exitCode = SaveTree(root);
   // Freed explicitly because the exit routine never returns here.
   delete root;
   ExitMibCompiler(exitCode);
}
