// The library scripts a summary table's node filter uses, for exports that
// must carry them along.
#include "ovcore-datacoll-summary-table.h"
#include "ovcore-script-env-server.h"
#include "ovcore-events-script-references.h"

#include <ovsl-compiler.h>
#include <ovsl-program.h>

#include <memory>

void SummaryTable::getScriptDependencies(StringSet *dependencies) const
{
   if (m_nodeFilterSource.isEmpty())
      return;
   OVSL_ServerEnv env;
   OVSL_CompilationDiagnostic diagnostic;
   std::unique_ptr<OVSL_Program> program(OVSLCompile(m_nodeFilterSource.cstr(), &env, &diagnostic));
   AddProgramImports(program.get(), dependencies);
}

bool GetSummaryTableScriptDependencies(uint32_t id, StringSet *dependencies)
{
   uint32_t rcc;
   std::unique_ptr<SummaryTable> table(SummaryTable::loadFromDB(id, &rcc));
   if (table == nullptr)
      return false;
   table->getScriptDependencies(dependencies);
   return true;
}
