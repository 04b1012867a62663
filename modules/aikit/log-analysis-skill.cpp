// The function table of the "log-analysis" skill, in the order the model
// sees it: the catalogue of logs first, the searches after it as they come.
#include "logs.h"
#include "registration.h"

std::vector<AssistantFunction> LogAnalysisFunctions()
{
   return {SkillFunction("list-logs",
                         "List all available logs that the user has permission to access. Use this to discover available log sources "
                         "including custom logs from server modules.",
                         {}, F_ListLogs),
           SkillFunction("get-log-schema", "Get detailed schema information for a specific log including column names, types, and descriptions.",
                         {{"log_name", "name of the log to get schema for (required)"}}, F_GetLogSchema)};
}
