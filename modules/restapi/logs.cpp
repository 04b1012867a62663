// The server's logs for web clients: the definitions a caller may use, one
// with its columns, and one record with its detail columns. A log is used
// by the system user or by a holder of every system right it requires.
#include "log-requests.h"
#include "logs.h"

#include <ovjson.h>
#include <ovrcc.h>

#include <cerrno>
#include <cwchar>

namespace
{
bool MayUseLog(const Context &context, const OVCORE_LOG &log)
{
   // Masking before comparing demands all required bits at once: with a requirement of 0x6, rights
   // of 0x2 leave 0x2 and fail, while 0xF leaves 0x6 and passes. A requirement of 0 admits every
   // caller.
   return (context.getUserId() == 0) || ((context.getSystemAccessRights() & log.requiredAccess) == log.requiredAccess);
}

// A null text becomes a JSON null, so the key stays in the answer.
json_t *OptionalText(const wchar_t *text)
{
   return (text != nullptr) ? json_string_w(text) : json_null();
}

// Only a whole signed decimal number names a record.
bool ParseRecordId(const wchar_t *text, int64_t *recordId)
{
   // wcstoll skips leading white space and would read an empty text as 0 with nothing left over,
   // so both are turned away first.
   if ((text == nullptr) || (*text == 0) || (iswspace(*text) != 0))
      return false;
   wchar_t *end;
   // wcstoll leaves errno alone on success, so an old ERANGE would otherwise refuse a good number.
   errno = 0;
   long long value = wcstoll(text, &end, 10);
   // "12x" stops at the x and "-" converts nothing, so both leave a character at end;
   // 9223372036854775808 is one past the 64-bit maximum and sets ERANGE. "-5" passes.
   if ((*end != 0) || (errno == ERANGE))
      return false;
   *recordId = value;
   return true;
}

json_t *LogDefinitionToJson(const OVCORE_LOG &log)
{
   json_t *json = json_object();
   json_object_set_new(json, "name", json_string_w(log.name));
   json_object_set_new(json, "description", (log.description != nullptr) ? json_string(log.description) : json_null());
   json_object_set_new(json, "recordIdColumn", OptionalText(log.recordIdColumn));
   json_object_set_new(json, "objectIdColumn", OptionalText(log.objectIdColumn));
   return json;
}
} // namespace

// The status is written only when null is returned, so callers read it only then.
const OVCORE_LOG *GetLogFromRequest(Context *context, int *status)
{
   const wchar_t *name = context->getPlaceholderValue(L"log-name");
   const OVCORE_LOG *log = (name != nullptr) ? FindLogDefinition(name) : nullptr;
   if (log == nullptr)
   {
      context->setErrorResponse("Unknown log name");
      *status = 404;
      return nullptr;
   }
   // The null check above must come first, as the log is dereferenced here.
   if (!MayUseLog(*context, *log))
   {
      context->setErrorResponse("Access denied");
      *status = 403;
      return nullptr;
   }
   return log;
}

int H_Logs(Context *context)
{
   json_t *logs = json_array();
   EnumerateLogDefinitions(
       [context, logs](const OVCORE_LOG *log)
       {
          // A log the caller may not use is left out without an error.
          if (MayUseLog(*context, *log))
             json_array_append_new(logs, LogDefinitionToJson(*log));
       });
   return AnswerWithDocument(context, logs, 200);
}

int H_LogDetails(Context *context)
{
   int status;
   const OVCORE_LOG *log = GetLogFromRequest(context, &status);
   if (log == nullptr)
      return status;
   json_t *details = LogDefinitionToJson(*log);
   LogHandle handle(log);
   json_object_set_new(details, "columns", handle.getColumnInfoAsJson());
   return AnswerWithDocument(context, details, 200);
}

int H_LogRecordDetails(Context *context)
{
   int status;
   const OVCORE_LOG *log = GetLogFromRequest(context, &status);
   if (log == nullptr)
      return status;
   int64_t recordId;
   if (!ParseRecordId(context->getPlaceholderValue(L"record-id"), &recordId))
   {
      context->setErrorResponse("Invalid record ID");
      return 400;
   }
   LogHandle handle(log);
   json_t *record = nullptr;
   uint32_t rcc = handle.getRecordAsJson(recordId, &record, context->getUserId());
   if (rcc == RCC_NO_SUCH_LOG_RECORD)
   {
      context->setErrorResponse("Record not found");
      return 404;
   }
   // Every failure other than a missing record ends as 500, so the record is used only on success.
   if (rcc != RCC_SUCCESS)
   {
      context->setErrorResponse("Database failure");
      return 500;
   }
   return AnswerWithDocument(context, record, 200);
}
