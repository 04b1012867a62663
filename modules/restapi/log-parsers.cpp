// The XML definitions of the syslog, Windows event and OpenTelemetry log
// parsers, read and replaced by those who configure the server. A new
// definition must be well-formed with <parser> at its top, so a parser
// never reloads a text it cannot read; an empty text clears it.
#include "logs.h"

#include <ovcore-kernel-configvars.h>
#include <ovcore-security-system-rights.h>

#include <ovjson.h>

#include <pugixml.hpp>

#include <cstdlib>
#include <cstring>
#include <cwchar>

namespace
{
struct LogParserVariable
{
   const wchar_t *type;
   const wchar_t *variable;
};

const LogParserVariable LOG_PARSERS[] = {
    {L"syslog", L"SyslogParser"},
    {L"windows-event", L"WindowsEventParser"},
    {L"opentelemetry", L"OpenTelemetryLogParser"},
};

// The configuration variable of ":parser-type"; null for a type not in the table.
const LogParserVariable *RequestedParser(Context *context)
{
   const wchar_t *type = context->getPlaceholderValue(L"parser-type");
   for (const LogParserVariable &parser : LOG_PARSERS)
   {
      if ((type != nullptr) && (wcscmp(type, parser.type) == 0))
         return &parser;
   }
   return nullptr;
}

// Null when the content may be stored, else the reason of the refusal.
const char *CheckParserContent(const char *content)
{
   if (*content == 0)
      return nullptr;
   pugi::xml_document document;
   if (!document.load_string(content))
      return "Malformed parser XML";
   if (strcmp(document.document_element().name(), "parser") != 0)
      return "Parser document root element must be <parser>";
   return nullptr;
}
} // namespace

int H_LogParserGet(Context *context)
{
   if (!context->checkSystemAccessRights(SYSTEM_ACCESS_SERVER_CONFIG))
      return 403;
   const LogParserVariable *parser = RequestedParser(context);
   if (parser == nullptr)
      return 404;
   char *content = ConfigReadCLOBUTF8(parser->variable, "");
   json_t *answer = json_object();
   json_object_set_new(answer, "type", json_string_w(parser->type));
   json_object_set_new(answer, "content", json_string((content != nullptr) ? content : ""));
   free(content);
   return AnswerWithDocument(context, answer, 200);
}

int H_LogParserUpdate(Context *context)
{
   if (!context->checkSystemAccessRights(SYSTEM_ACCESS_SERVER_CONFIG))
      return 403;
   const LogParserVariable *parser = RequestedParser(context);
   if (parser == nullptr)
      return 404;
   json_t *request = RequireRequestDocument(context, "H_LogParserUpdate");
   if (request == nullptr)
      return 400;
   json_t *content = json_object_get(request, "content");
   if (!json_is_string(content))
   {
      context->setErrorResponse("Missing or invalid required field (content)");
      return 400;
   }
   const char *refusal = CheckParserContent(json_string_value(content));
   if (refusal != nullptr)
   {
      context->setErrorResponse(refusal);
      return 400;
   }
   if (!ConfigWriteCLOB(parser->variable, String(json_string_value(content)), true))
      return 500;
   context->writeAuditLog(L"SYSCFG", true, 0, L"Log parser \"%ls\" updated via REST API", parser->type);
   return 204;
}
