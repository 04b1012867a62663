// The MIB compiler's run: what the command line asked for, and the steps
// from source files to the saved tree.
#pragma once

#include "mib-records.h"

#include <set>
#include <string>
#include <vector>

struct MibCompilerSettings
{
   bool compileAll = false;
   bool machineReadable = false;
   bool pause = false;
   bool recursive = false;
   bool interactive = false; // standard output is a terminal and machine output is off
   std::string outputFile = "orvane.cmib";
   uint32_t saveFlags = 1; // compressed
   std::set<std::string> extensions{ "mib" };
   std::vector<std::string> directories;
   std::vector<std::string> files;
};

extern MibCompilerSettings g_mibc;

// Ends the program, waiting for a key first when asked to.
[[noreturn]] void ExitMibCompiler(int exitCode);

void PrintMibStep(const char *name);
void ShowMibProgress(const char *text);

// Every file of the directories and the command line, in ascending order.
std::vector<std::string> CollectMibSources();

typedef std::vector<std::unique_ptr<MibModule>> MibModuleList;

void ResolveMibImports(MibModuleList &modules);
void ResolveMibObjects(MibModuleList &modules);

class SNMP_MIBObject;

// Frees each module once its objects are placed; the caller owns the tree.
SNMP_MIBObject *BuildMibTree(MibModuleList &modules);
