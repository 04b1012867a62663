// Console host of the scripting language: compiles a script (or loads a
// compiled program), shows what the program holds, writes it in compiled
// form and runs it, or converts a script to the current syntax.
#include "options.h"
#include "program-io.h"
#include "script-env.h"
#include <ovinit.h>
#include <ovsl-compiler.h>
#include <ovsl-program.h>
#include <ovsl-vm.h>
#include <ovterminal.h>
#include <ovversion.h>
#include <cstdio>
#include <cstdlib>
#include <vector>

static void WriteBanner()
{
   WriteToTerminal(L"Orvane Scripting Host  Version \x1b[1m" ORVANE_VERSION_STRING L"\x1b[0m\n"
                   L"Copyright (c) the Orvane developers\n\n");
}

static int ConvertToV5(const ScriptHostOptions &options)
{
   std::string source;
   if (!ReadSourceFile(options.scriptFile, &source, true))
      return EXIT_FAILURE;
   char *converted = OVSLConvertToV5(source.c_str());
   if (converted == nullptr)
   {
      WriteToTerminal(L"Error: not enough memory to convert the script\n");
      return EXIT_FAILURE;
   }
   fflush(stdout);
   fputs(converted, stdout);
   MemFree(converted);
   return EXIT_SUCCESS;
}

static OVSL_Program *CompileSource(const std::string &fileName)
{
   std::string source;
   if (!ReadSourceFile(fileName, &source, false))
      return nullptr;

   OVSL_ExternalScriptEnv env;
   OVSL_CompilationDiagnostic diag;
   OVSL_Program *program = OVSLCompile(source.data(), source.size(), &env, &diag);
   for (int i = 0; i < diag.warnings.size(); i++)
   {
      const OVSL_CompilationWarning *warning = diag.warnings.get(i);
      WriteToTerminalEx(L"Compilation warning in line %d: %ls\n", warning->lineNumber, warning->message.cstr());
   }
   if (program == nullptr)
      WriteToTerminalEx(L"%ls\n", diag.errorText.cstr());
   return program;
}

static void ShowInformation(const OVSL_Program &program, const ScriptHostOptions &options)
{
   if (options.showMemoryUsage)
      WriteToTerminalEx(L"Compiled object memory usage: %u KBytes\n\n", static_cast<unsigned int>(program.getMemoryUsage() / 1024));
   if (options.showMetadata)
   {
      WriteToTerminal(L"Program metadata:\n");
      for (const auto &entry : program.getMetadata())
         WriteToTerminalEx(L"   %ls = %ls\n", entry.key, entry.value);
      WriteToTerminal(L"\n");
   }
   if (options.showRequiredModules)
   {
      WriteToTerminal(L"Required modules:\n");
      StringList *modules = program.getRequiredModules(true);
      for (const wchar_t *module : *modules)
         WriteToTerminalEx(L"   %ls\n", module);
      delete modules;
      WriteToTerminal(L"\n");
   }
}

// The globals and expression variables of a run are freed after it; the
// next run starts from the globals the VM had before.
static bool RunOnce(OVSL_VM *vm, const ScriptHostOptions &options)
{
   int argc = static_cast<int>(options.scriptArguments.size());
   std::vector<OVSL_Value *> argv;
   for (const std::string &argument : options.scriptArguments)
      argv.push_back(vm->createValue(argument.c_str()));

   OVSL_VariableSystem *globals = nullptr;
   OVSL_VariableSystem *expressionVariables = nullptr;
   bool success = vm->run(argc, argv.data(), &globals, options.showExpressionVariables ? &expressionVariables : nullptr, nullptr,
                          options.entryPoint.empty() ? nullptr : options.entryPoint.c_str());
   if (success)
   {
      if (options.printResult)
      {
         OVSL_Value *result = vm->getResult();
         WriteToTerminalEx(L"Result = %ls\n", (result != nullptr) ? result->getValueAsCString() : L"(null)");
      }
      if (options.showExpressionVariables)
      {
         WriteToTerminal(L"Expression variables:\n");
         if (expressionVariables != nullptr)
         {
            fflush(stdout);
            expressionVariables->dump(stdout);
         }
      }
   }
   else
   {
      WriteToTerminalEx(L"%ls\n", vm->getErrorText());
   }
   delete globals;
   delete expressionVariables;
   return success;
}

// Every run takes place even after one failed; any failure fails the whole.
static int RunProgram(const OVSL_Program &program, const ScriptHostOptions &options)
{
   OVSL_VM vm(new OVSL_ExternalScriptEnv());
   if (!vm.load(&program))
   {
      if (options.dump)
      {
         fflush(stdout);
         program.dump(stdout);
      }
      WriteToTerminalEx(L"%ls\n", vm.getErrorText());
      return EXIT_FAILURE;
   }
   if (options.dump)
   {
      fflush(stdout);
      vm.dump(stdout);
   }
   if (options.instructionTrace)
      vm.setTraceStream(stdout);

   int exitCode = EXIT_SUCCESS;
   for (long i = 0; i < options.runCount; i++)
   {
      if (!RunOnce(&vm, options))
         exitCode = EXIT_FAILURE;
   }
   return exitCode;
}

static int ProcessProgram(const ScriptHostOptions &options)
{
   OVSL_Program *program = options.binaryInput ? LoadProgramFile(options.scriptFile) : CompileSource(options.scriptFile);
   if (program == nullptr)
      return EXIT_FAILURE;

   ShowInformation(*program, options);

   int exitCode = EXIT_SUCCESS;
   if (!options.outputFile.empty() && !WriteProgramFile(*program, options.outputFile))
      exitCode = EXIT_FAILURE;

   if (options.compileOnly)
   {
      if (options.dump)
      {
         fflush(stdout);
         program->dump(stdout);
      }
   }
   else if (RunProgram(*program, options) != EXIT_SUCCESS)
   {
      exitCode = EXIT_FAILURE;
   }
   delete program;
   return exitCode;
}

int main(int argc, char *argv[])
{
   InitOrvaneProcess(true, false);
   WriteBanner();

   ScriptHostOptions options;
   if (!ParseCommandLine(argc, argv, &options))
      return EXIT_BAD_COMMAND_LINE;
   return options.convertToV5 ? ConvertToV5(options) : ProcessProgram(options);
}
