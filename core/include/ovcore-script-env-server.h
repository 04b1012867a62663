// The server's script environment: what a script run by the server can call
// and import, and where its output goes. Scripts see the language's own
// library and import the scripts of the server's script library as modules;
// compiling a module from a file is not offered (the base leaves it off).
// Their print output goes to the console given, or, without one, where the
// base environment sends it; their trace output goes to the server log.
//
// Thread-safety: like every environment, used by the one thread that
// compiles or runs with it. The console is not owned and must outlive every
// run that prints to it.
#pragma once

#include <ovsl-environment.h>

class ServerConsole;

class OVSL_ServerEnv : public OVSL_Environment
{
   ServerConsole *m_console = nullptr;
   const bool m_enableSqlQuery;

 public:
   // enableSqlQuery offers the SQL query functions to the scripts; only the
   // housekeeper's scripts have them. Every loaded module may add its own.
   explicit OVSL_ServerEnv(bool enableSqlQuery = false);

   bool isSqlQueryEnabled() const { return m_enableSqlQuery; }

   void setConsole(ServerConsole *console) { m_console = console; }

   void print(const wchar_t *text) override;
   // Level 0 is an information line of the log, any other level a debug
   // line of that level; both under the tag "ovsl.trace".
   void trace(int level, const wchar_t *text) override;
   // The server's named constants, then the language's own.
   OVSL_Value *getConstantValue(const OVSL_Identifier &name, OVSL_ValueManager *manager) override;
};
