// The observations AI operators record, for those who read the event log:
// the list, narrowed by operator, object, review state and time and cut at
// a limit, and the change of one observation's review state. An
// observation about an object shows only to users who may read the object.
#include "ai-operators.h"
#include "object-reads.h"
#include "result-answers.h"

#include <ovcore-ai-observations.h>
#include <ovcore-objects-access-rights.h>
#include <ovcore-objects-lookup.h>
#include <ovcore-security-system-rights.h>

#include <ovdb.h>
#include <ovjson.h>
#include <ovrcc.h>
#include <ovtext.h>

#include <cinttypes>
#include <cstring>
#include <cwchar>
#include <map>

namespace
{
// The index is the state's number, and the database holds it as the digit '0' to '2'. The order
// therefore has to agree with AIObservationFilter::state and with stored rows; a reordering would
// rename the states of existing observations.
const char *const STATE_NAMES[] = {"new", "acknowledged", "dismissed"};
// Applies when the query has no "limit". An explicit limit of 0 is different: ReadObservations
// takes it as no limit.
constexpr uint32_t DEFAULT_LIMIT = 100;

const ResultAnswer s_stateChangeAnswers[] = {
    {RCC_ACCESS_DENIED, ANY_OPERATION, 403, nullptr},
    {RCC_NO_SUCH_LOG_RECORD, ANY_OPERATION, 404, "Observation not found"},
};

// 0, 1 or 2 for a state's name, -1 for any other text.
int StateFromName(const char *name)
{
   // The null test sits in the loop condition, so a null name skips the loop and gives -1. Callers
   // can thus pass on an absent JSON member without a check of their own.
   for (int state = 0; (name != nullptr) && (state < 3); state++)
   {
      if (strcmp(name, STATE_NAMES[state]) == 0)
         return state;
   }
   return -1;
}

// Turns the stored digit back into a name: '1' - '0' is 1, which gives "acknowledged". The range
// test guards the array index, and an empty column, read as a terminating zero, comes out as
// "unknown".
const char *StateName(char state)
{
   return ((state >= '0') && (state <= '2')) ? STATE_NAMES[state - '0'] : "unknown";
}

// ":observation-id" as a decimal number; 0 when it is absent or anything
// follows the digits, as the other identifiers of a path read.
int64_t GetObservationId(Context *context)
{
   const wchar_t *text = context->getPlaceholderValue(L"observation-id");
   if ((text == nullptr) || (*text == 0))
      return 0;
   wchar_t *end;
   int64_t id = wcstoll(text, &end, 10);
   // The conversion stops at the first character that is no part of the number. For "42" that is
   // the terminator and the result is 42; for "42a" it is the 'a', and the result is 0, which the
   // caller refuses.
   return (*end == 0) ? id : 0;
}

json_t *TextOrNull(db_unbuffered_result_t *result, int column)
{
   if (DBIsNull(result, column))
      return json_null();
   // With no buffer given, the text is allocated for the caller. json_string makes its own copy,
   // so the text can be freed right after.
   char *text = DBGetFieldUTF8(result, column, nullptr, 0);
   json_t *json = json_string(text);
   MemFree(text);
   return json;
}

// The column holds JSON as text, which is parsed so that the client gets a structure and not a
// quoted string. Text such as [1,2] becomes an array, while empty or malformed text becomes null
// and does not spoil the rest of the observation.
json_t *ReferencesJson(db_unbuffered_result_t *result, int column)
{
   char *text = DBGetFieldUTF8(result, column, nullptr, 0);
   json_t *references = ((text != nullptr) && (*text != 0)) ? json_loads(text, JSON_DECODE_ANY, nullptr) : nullptr;
   MemFree(text);
   return (references != nullptr) ? references : json_null();
}

// Column numbers follow the select list of AIObservationQuery, from id at 0 to state at 8. A
// column added or moved there must be followed here and in ReadObservations, which reads the
// object's id from column 6.
json_t *ObservationToJson(db_unbuffered_result_t *result)
{
   // Room for the one state character and its terminator.
   char state[2];
   DBGetFieldA(result, 8, state, sizeof(state));
   json_t *json = json_object();
   json_object_set_new(json, "id", json_integer(DBGetFieldInt64(result, 0)));
   json_object_set_new(json, "timestamp", json_timestamp_or_null(DBGetFieldInt64(result, 1)));
   json_object_set_new(json, "instanceId", json_integer(DBGetFieldUInt32(result, 2)));
   json_object_set_new(json, "severity", json_integer(DBGetFieldInt32(result, 3)));
   json_object_set_new(json, "title", TextOrNull(result, 4));
   json_object_set_new(json, "body", TextOrNull(result, 5));
   json_object_set_new(json, "objectId", json_integer(DBGetFieldUInt32(result, 6)));
   json_object_set_new(json, "references", ReferencesJson(result, 7));
   json_object_set_new(json, "state", json_string(StateName(state[0])));
   return json;
}

// Reads the filter from the query; false with the status to answer.
bool ReadObservationFilter(Context *context, AIObservationFilter *filter, uint32_t *limit, int *status)
{
   const char *stateName = context->getQueryParameter("state");
   if (stateName != nullptr)
   {
      int state = StateFromName(stateName);
      if (state < 0)
      {
         context->setErrorResponse("Invalid \"state\" parameter (must be \"new\", \"acknowledged\", or \"dismissed\")");
         *status = 400;
         return false;
      }
      // Stored as a digit, not a number: "new" becomes '0', which is not zero as a char. The query
      // can therefore tell a filter on new observations from no filter at all.
      filter->state = static_cast<char>('0' + state);
   }
   const char *since = context->getQueryParameter("since");
   if (since != nullptr)
   {
      // The 0 is the value for text that cannot be parsed. It also means "no filter" in the query,
      // so letting it through would silently return observations of any age.
      filter->since = static_cast<time_t>(ParseTimestamp(since, 0));
      if (filter->since == 0)
      {
         context->setErrorResponse("Invalid \"since\" parameter");
         *status = 400;
         return false;
      }
   }
   filter->instanceId = context->getQueryParameterAsUInt32("instance", 0);
   *limit = context->getQueryParameterAsUInt32("limit", DEFAULT_LIMIT);
   filter->objectId = context->getQueryParameterAsUInt32("object", 0);
   // A named object is checked up front, so asking for one the user may not read gives an error
   // and not an empty list. FindReadableObject chooses the status; a reason is added only for 404.
   if (filter->objectId != 0)
   {
      std::shared_ptr<NetObj> object = FindReadableObject(context, filter->objectId, status);
      if (object == nullptr)
      {
         if (*status == 404)
            context->setErrorResponse("Object not found");
         return false;
      }
   }
   return true;
}

// Whether the user may read each object, asked once per object of a list.
class ObjectReadCache
{
 public:
   explicit ObjectReadCache(uint32_t userId) : m_userId(userId) {}

   // Neighbouring rows often concern the same object, so the answer is kept after the first
   // lookup. An object that no longer exists counts as unreadable, and that is remembered too. The
   // cache lives for one list and one user, so a change of rights shows in the next request.
   bool mayRead(uint32_t objectId)
   {
      auto known = m_answers.find(objectId);
      if (known != m_answers.end())
         return known->second;
      std::shared_ptr<NetObj> object = FindObjectById(objectId);
      bool answer = (object != nullptr) && object->checkAccessRights(m_userId, OBJECT_ACCESS_READ);
      m_answers.emplace(objectId, answer);
      return answer;
   }

 private:
   uint32_t m_userId;
   std::map<uint32_t, bool> m_answers;
};

// The rows the filter lets through that the user may see, newest first, up
// to the limit (0: all); null when the select cannot be run.
json_t *ReadObservations(const AIObservationFilter &filter, uint32_t limit, uint32_t userId)
{
   db_handle_t *hdb = DBConnectionPoolAcquireConnection();
   db_statement_t *statement = DBPrepare(hdb, AIObservationQuery(g_dbSyntax, filter).cstr());
   db_unbuffered_result_t *result = nullptr;
   if (statement != nullptr)
   {
      // Binding walks the filter's fields in the same order and with the same tests as the query
      // text. With only an operator and a time set, the text has two parameters, bound at
      // positions 1 and 2.
      BindAIObservationFilter(statement, filter);
      result = DBSelectPreparedUnbuffered(statement);
   }
   json_t *observations = nullptr;
   if (result != nullptr)
   {
      observations = json_array();
      ObjectReadCache readable(userId);
      // The limit counts rows shown, not rows read, which is why it is applied here and not in the
      // SQL. With a limit of 2 and rows hidden, visible, visible, three rows are fetched. The size
      // is tested before DBFetch, so no row is fetched once the limit is reached.
      while (((limit == 0) || (json_array_size(observations) < limit)) && DBFetch(result))
      {
         uint32_t objectId = DBGetFieldUInt32(result, 6);
         // An observation with object id 0 concerns no object, so there is no object right to ask
         // for.
         if ((objectId == 0) || readable.mayRead(objectId))
            json_array_append_new(observations, ObservationToJson(result));
      }
      // Release runs from the inside out: the result, then its statement, then the connection,
      // which goes back to the pool on failure paths as well.
      DBFreeResult(result);
   }
   if (statement != nullptr)
      DBFreeStatement(statement);
   DBConnectionPoolReleaseConnection(hdb);
   return observations;
}
} // namespace

int H_AIObservationList(Context *context)
{
   if (!context->checkSystemAccessRights(SYSTEM_ACCESS_VIEW_EVENT_LOG))
      return 403;
   AIObservationFilter filter;
   uint32_t limit;
   int status;
   if (!ReadObservationFilter(context, &filter, &limit, &status))
      return status;
   json_t *observations = ReadObservations(filter, limit, context->getUserId());
   // Null means the select could not be run and gives 500; a list without matches is an empty
   // array and gives 200.
   return (observations != nullptr) ? AnswerWithDocument(context, observations, 200) : 500;
}

int H_AIObservationSetState(Context *context)
{
   json_t *request = context->getRequestDocument();
   if (request == nullptr)
   {
      context->setErrorResponse("Request body is required");
      return 400;
   }
   // A missing member, a value that is no string and an unknown name all end up as -1, so one
   // check covers them.
   int state = StateFromName(json_string_value(json_object_get(request, "state")));
   if (state < 0)
   {
      context->setErrorResponse("Invalid or missing \"state\" field (must be \"new\", \"acknowledged\", or \"dismissed\")");
      return 400;
   }
   int64_t observationId = GetObservationId(context);
   if (observationId == 0)
   {
      context->setErrorResponse("Invalid observation ID");
      return 400;
   }
   // Handed to the update to be filled, and used in both audit records. Starting at 0 gives the
   // record of a refusal a defined object id even if the update leaves it untouched.
   uint32_t objectId = 0;
   uint32_t rcc = UpdateAIOperatorObservationState(observationId, state, context->getUserId(), &objectId);
   if (rcc == RCC_SUCCESS)
   {
      context->writeAuditLog(L"OBJECTS", true, objectId, L"AI operator observation [%" PRId64 L"] state changed to %hs", observationId,
                             STATE_NAMES[state]);
      return 204;
   }
   // Of the failures, only a refusal for lack of rights is audited; an unknown observation is
   // simply answered with 404.
   if (rcc == RCC_ACCESS_DENIED)
      context->writeAuditLog(L"OBJECTS", false, objectId, L"Access denied on changing state of AI operator observation [%" PRId64 L"]",
                             observationId);
   return AnswerResult(context, s_stateChangeAnswers, ANY_OPERATION, rcc);
}
