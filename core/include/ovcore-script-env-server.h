// The server's script environment: what a script run by the server can call
// and import, and where its output goes. Scripts see the language's own
// library, the server's function sets and the functions modules add, and
// import the scripts of the server's script library as modules; compiling a
// module from a file is not offered (the base leaves it off). Their print
// output goes to the console given and nowhere without one; their trace
// output goes to the server log. Every run of a VM in this environment
// reads and writes the server's persistent storage and passes through the
// modules' VM hooks (none once shutdown has begun).
//
// The functions an environment offers are fixed when it is built: a flag
// changed later changes only environments built after it.
//
// Thread-safety: like every environment, used by the one thread that
// compiles or runs with it. The console is not owned and must outlive every
// run that prints to it.
#pragma once

#include <ovsl-environment.h>

class ServerConsole;

// The server's function sets, in the order an environment registers them,
// so a later set hides a name of an earlier one: the general set, the data
// collection set, the container management set (while
// AF_ENABLE_OVSL_CONTAINER_FUNCTIONS is set), the language's file functions
// (while AF_ENABLE_OVSL_FILE_IO_FUNCTIONS is set) and the SQL set (when
// asked for); the modules' functions come after all.
class OVSL_ServerEnv : public OVSL_Environment
{
   ServerConsole *m_console = nullptr;
   const bool m_enableSqlQuery;

 public:
   // enableSqlQuery offers the SQL set to the scripts; only the
   // housekeeper's scripts have it. Every loaded module may add its own
   // functions, unless shutdown has begun.
   explicit OVSL_ServerEnv(bool enableSqlQuery = false);

   bool isSqlQueryEnabled() const { return m_enableSqlQuery; }

   void setConsole(ServerConsole *console) { m_console = console; }

   void print(const wchar_t *text) override;
   // Level 0 is an information line of the log, any other level a debug
   // line of that level; both under the tag "ovsl.trace".
   void trace(int level, const wchar_t *text) override;
   // At the start of every run: the server's persistent storage, then the
   // modules' VM hooks in load order. No security context, no limits.
   void configureVM(OVSL_VM *vm) override;
   // The server's named constants, then the language's own.
   OVSL_Value *getConstantValue(const OVSL_Identifier &name, OVSL_ValueManager *manager) override;
};
