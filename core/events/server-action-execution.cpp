// Runs a server action for an event: expands its texts with the event and
// alarm, hands the work to the type's worker and, whatever comes of it,
// leaves one row in server_action_execution_log.
#include "action-execution.h"

#include "batched-log-writer.h"

#include "ovcore-config-tools-commandline.h"
#include "ovcore-events-action-execution.h"
#include "ovcore-events-alarms.h"
#include "ovcore-events-builder.h"
#include "ovcore-events-forwarders.h"
#include "ovcore-events-log-counters.h"
#include "ovcore-events-nc.h"
#include "ovcore-events.h"
#include "ovcore-kernel-thread-pools.h"
#include "ovcore-objects-netobj.h"
#include "ovcore-objects-lookup.h"
#include "ovcore-objects.h"

#include <ovcmdline.h>
#include <ovdb.h>
#include <ovlog.h>
#include <ovthreadpool.h>

#include <ctime>
#include <vector>

// Turns an action's templates and a triggering event into a finished context, then runs the action
// on the calling thread or on the main thread pool. ExecuteAction builds the
// ActionExecutionContext and Dispatch picks the path by type. Whoever owns the context last ends
// the run: its destructor queues the log row and, for failures other than notifications, posts an
// event. Notifications and forwarding finish with the context still in Dispatch, while commands,
// agent actions, SSH and scripts release it to a pool thread. ActionExecutionTransientData holds
// copies of the event and alarm for runs that come later.
ActionExecutionTransientData::ActionExecutionTransientData(const Event *event, const Alarm *alarm, const uuid &ruleGuid,
                                                           const wchar_t *ruleDescription)
    : m_event(std::make_unique<Event>(*event)), m_alarm((alarm != nullptr) ? std::make_unique<Alarm>(alarm, false) : nullptr),
      m_ruleGuid(ruleGuid), m_ruleDescription(ruleDescription)
{
}

ActionExecutionTransientData::~ActionExecutionTransientData() = default;

// The array index is the type's number, so the order of the names matters. A number outside 0 to 5
// gives an empty text, and the log line that uses it still prints.
static const wchar_t *ActionTypeShortName(int32_t type)
{
   static const wchar_t *const names[] = {L"EXEC", L"REMOTE", L"SSH", L"SEND NOTIFICATION", L"FORWARD EVENT", L"OVSL SCRIPT"};
   return ((type >= 0) && (type < static_cast<int32_t>(sizeof(names) / sizeof(names[0])))) ? names[type] : L"";
}

// Both statements list the same 13 columns in the same order, so a single bind serves either; the
// TSDB form differs only in passing the timestamp through to_timestamp.
static const wchar_t *ExecutionLogInsert()
{
   return (g_dbSyntax == DB_SYNTAX_TSDB)
              ? L"INSERT INTO server_action_execution_log (id,action_timestamp,action_id,action_name,channel_name,recipient,subject,"
                L"action_data,event_id,event_code,rule_guid,rule_description,success) VALUES (?,to_timestamp(?),?,?,?,?,?,?,?,?,?,?,?)"
              : L"INSERT INTO server_action_execution_log (id,action_timestamp,action_id,action_name,channel_name,recipient,subject,"
                L"action_data,event_id,event_code,rule_guid,rule_description,success) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?)";
}

namespace
{
// The texts cut to their columns when the run ends.
struct ExecutionLogRow : public LogTableRow
{
   int64_t id;
   int64_t timestamp;
   uint32_t actionId;
   String actionName;
   String channelName;
   String recipient;
   String subject;
   String data;
   uint64_t eventId;
   uint32_t eventCode;
   uuid ruleGuid;
   String ruleDescription;
   bool success;

   int64_t getId() const override { return id; }
   // Parameters go by position and must follow the column list in ExecutionLogInsert. A new column
   // needs its place in both statements and here, with the later numbers shifted.
   void bind(db_statement_t *stmt) const override
   {
      DBBind(stmt, 1, DB_SQLTYPE_BIGINT, id);
      DBBind(stmt, 2, DB_SQLTYPE_BIGINT, timestamp);
      DBBind(stmt, 3, DB_SQLTYPE_INTEGER, actionId);
      DBBind(stmt, 4, DB_SQLTYPE_VARCHAR, actionName, DB_BIND_STATIC);
      DBBind(stmt, 5, DB_SQLTYPE_VARCHAR, channelName, DB_BIND_STATIC);
      DBBind(stmt, 6, DB_SQLTYPE_VARCHAR, recipient, DB_BIND_STATIC);
      DBBind(stmt, 7, DB_SQLTYPE_VARCHAR, subject, DB_BIND_STATIC);
      DBBind(stmt, 8, DB_SQLTYPE_VARCHAR, data, DB_BIND_STATIC);
      DBBind(stmt, 9, DB_SQLTYPE_BIGINT, eventId);
      DBBind(stmt, 10, DB_SQLTYPE_INTEGER, eventCode);
      DBBind(stmt, 11, DB_SQLTYPE_VARCHAR, ruleGuid);
      DBBind(stmt, 12, DB_SQLTYPE_VARCHAR, ruleDescription, DB_BIND_STATIC);
      DBBind(stmt, 13, DB_SQLTYPE_VARCHAR, success ? L"1" : L"0", DB_BIND_STATIC);
   }
};

// The writer is given the function and not its text: this object is constructed during static
// initialisation, and g_dbSyntax is read only when the function is called.
BatchedLogWriter s_executionLog(ACTION_DEBUG_TAG, L"Action execution log", ExecutionLogInsert);
} // namespace

void StartActionExecutionLogWriter()
{
   s_executionLog.start();
}

void StopActionExecutionLogWriter()
{
   s_executionLog.stop();
}

void FlushActionExecutionLog()
{
   s_executionLog.flush();
}

// Runs from the context's destructor, so everything the row needs is copied out of the context and
// the action before they can go away.
static void WriteExecutionLogRow(const ActionExecutionContext &context)
{
   const Action &action = *context.action;
   auto row = new ExecutionLogRow();
   row->id = CreateUniqueActionExecutionLogRecordId();
   // The time the run ended, in seconds, not the time the rule triggered it; for pool work the two
   // can lie well apart.
   row->timestamp = static_cast<int64_t>(time(nullptr));
   row->actionId = action.id;
   // Cuts by characters: a rule description of 300 keeps its first 255, and a recipient list of
   // 2500 keeps its first 2000, even if that splits a name.
   row->actionName = String(action.name).left(63);
   row->channelName = String(action.channelName).left(63);
   row->recipient = context.recipient.left(2000);
   row->subject = context.subject.left(2000);
   row->data = context.data.left(2000);
   row->eventId = context.eventId;
   row->eventCode = context.eventCode;
   row->ruleGuid = context.ruleGuid;
   row->ruleDescription = context.ruleDescription.left(255);
   row->success = context.success;
   // The row is not deleted here; the pointer passes to the writer with this call.
   s_executionLog.queue(row);
}

static void PostExecutionFailure(const ActionExecutionContext &context)
{
   // The cluster object is the source when its id is set; 0 means there is none, and the event
   // comes from the management node.
   uint32_t source = (g_serverClusterObjectId != 0) ? g_serverClusterObjectId : g_dwMgmtNode;
   EventBuilder(SYS_ACTION_EXECUTION_FAILURE, source)
       .param(L"actionName", context.action->name)
       .param(L"actionType", GetActionTypeDescription(context.action->type))
       .param(L"actionData", context.data)
       .param(L"ruleDescription", context.ruleDescription)
       .param(L"ruleGuid", context.ruleGuid.toString())
       .param(L"eventCode", context.eventCode)
       .param(L"eventId", context.eventId)
       .post();
}

// Reads the action, so a context must have one before it is destroyed. Being a destructor, it also
// covers the early returns and breaks below: an action with an empty target list still gets its
// row, with success as the context was created with it.
ActionExecutionContext::~ActionExecutionContext()
{
   WriteExecutionLogRow(*this);
   if (!success && (action->type != ACTION_NOTIFICATION))
      PostExecutionFailure(*this);
}

// The template is split before its macros are expanded, so event text can
// only ever fill arguments: it never becomes a program, an action name, an
// extra argument or shell syntax.
static void AddExpandedArguments(ActionExecutionContext *context, const StringList &words, const Event &event, const Alarm *alarm)
{
   // Each word gives exactly one argument, whatever its macros expand to: a word that becomes
   // "disk full; retry" stays a single argument with its spaces and semicolon.
   for (int i = 0; i < words.size(); i++)
      context->commandArguments.add(event.expandText(words.get(i), alarm));
}

static bool ExpandCommandArguments(ActionExecutionContext *context, const Event &event, const Alarm *alarm)
{
   StringList words;
   // Splits the action's raw template and not context->data, which already has its macros expanded
   // and would let event text decide where arguments begin. False means the template could not be
   // split, and no argument has been added.
   if (!SplitCommandLine(context->action->data.cstr(), &words))
      return false;
   AddExpandedArguments(context, words, event, alarm);
   return true;
}

// Owns the context until the pool takes it, so both early returns destroy it and thereby write the
// log row.
static void ExecuteCommandAction(std::unique_ptr<ActionExecutionContext> context, const Event &event, const Alarm *alarm)
{
   // Tests the expanded and trimmed text, so a template made only of macros that yield nothing
   // ends here too.
   if (context->data.isEmpty())
   {
      ovlog_debug_tag(ACTION_DEBUG_TAG, 3, L"Empty command - nothing to execute");
      return;
   }
   if (!ExpandCommandArguments(context.get(), event, alarm))
   {
      ovlog_debug_tag(ACTION_DEBUG_TAG, 3, L"Malformed command line \"%ls\" - nothing to execute", context->action->data.cstr());
      context->success = false;
      return;
   }
   // Neither the event nor the alarm goes along, so every text has to be expanded before this
   // call. After release this function no longer owns the context, and the log row waits for the
   // run to end.
   ThreadPoolExecute(g_mainThreadPool, RunCommandThread, context.release());
}

// A default GeoLocation stands for "no location". It is the answer when the action does not ask
// for one, when the source object is not found, and when the object's location is invalid or
// unset.
static GeoLocation NotificationLocation(const Action &action, const std::shared_ptr<NetObj> &object)
{
   if (!action.sendGeolocation || (object == nullptr))
      return GeoLocation();
   GeoLocation location = object->getGeoLocation();
   return (location.isValid() && (location.getType() != GL_UNSET)) ? location : GeoLocation();
}

static void SendActionNotification(const ActionExecutionContext &context, const Event *event)
{
   const Action &action = *context.action;
   if (context.recipient.isEmpty())
      ovlog_debug_tag(ACTION_DEBUG_TAG, 3, L"Sending notification using channel %ls: \"%ls\"", action.channelName, context.data.cstr());
   else
      ovlog_debug_tag(ACTION_DEBUG_TAG, 3, L"Sending notification using channel %ls to %ls: \"%ls\"", action.channelName,
                      context.recipient.cstr(), context.data.cstr());
   // May be null when the source object no longer exists; NotificationLocation allows for that.
   std::shared_ptr<NetObj> object = FindObjectById(event->getSourceId());
   // The channel trims the list in place.
   std::vector<wchar_t> recipients(context.recipient.cstr(), context.recipient.cstr() + context.recipient.length() + 1);
   // An empty recipient goes as a null pointer, not as an empty list. Otherwise the channel works
   // on the local copy, terminator included, so the log row keeps the recipients as they were
   // expanded.
   SendNotification(action.channelName, context.recipient.isEmpty() ? nullptr : recipients.data(), context.subject, context.data, event,
                    object, context.ruleGuid, context.ruleDescription, action.isMarkdown, NotificationLocation(action, object));
}

// Takes the context over. A case that neither moves nor releases it leaves it to be destroyed on
// return, which writes the row at that point.
static void Dispatch(std::unique_ptr<ActionExecutionContext> context, const Event *event, const Alarm *alarm)
{
   // Stays valid after the context is moved or released, because ExecuteAction holds its own
   // reference to the action until Dispatch returns.
   const Action &action = *context->action;
   switch (action.type)
   {
   case ACTION_EXEC:
      ExecuteCommandAction(std::move(context), *event, alarm);
      break;
   case ACTION_REMOTE:
      if (context->recipient.isEmpty())
      {
         ovlog_debug_tag(ACTION_DEBUG_TAG, 3, L"Empty target list - remote action will not be executed");
         break;
      }
      ovlog_debug_tag(ACTION_DEBUG_TAG, 3, L"Executing agent command on \"%ls\": \"%ls\"", context->recipient.cstr(), context->data.cstr());
      // Has to come before the release, while the event and alarm are at hand. An action without
      // data is split as an empty text.
      AddExpandedArguments(context.get(), SplitCommandLine(action.data.isNull() ? L"" : action.data.cstr()), *event, alarm);
      ThreadPoolExecute(g_mainThreadPool, ExecuteAgentAction, context.release());
      break;
   case ACTION_SSH_COMMAND:
      if (context->recipient.isEmpty())
      {
         ovlog_debug_tag(ACTION_DEBUG_TAG, 3, L"Empty target list - remote SSH action will not be executed");
         break;
      }
      ovlog_debug_tag(ACTION_DEBUG_TAG, 3, L"Executing command via SSH on \"%ls\": \"%ls\"", context->recipient.cstr(),
                      context->data.cstr());
      ThreadPoolExecute(g_mainThreadPool, ExecuteSshAction, context.release());
      break;
   case ACTION_NOTIFICATION:
      if (action.channelName[0] == 0)
         ovlog_debug_tag(ACTION_DEBUG_TAG, 3, L"Empty channel name - notification will not be sent");
      else
         SendActionNotification(*context, event);
      break;
   case ACTION_FORWARD_EVENT:
      if (action.channelName[0] == 0)
      {
         ovlog_debug_tag(ACTION_DEBUG_TAG, 3, L"Empty forwarder name - event will not be forwarded");
         break;
      }
      ovlog_debug_tag(ACTION_DEBUG_TAG, 3, L"Forwarding event using forwarder \"%ls\"", action.channelName);
      // Called on this thread with the caller's event, so unlike the script case it needs no copy.
      ForwardEventToForwarder(action.channelName, event, context->recipient, FindObjectById(event->getSourceId()));
      break;
   case ACTION_SCRIPT:
      if (context->recipient.isEmpty())
      {
         ovlog_debug_tag(ACTION_DEBUG_TAG, 3, L"Empty script name - nothing to execute");
         break;
      }
      ovlog_debug_tag(ACTION_DEBUG_TAG, 3, L"Executing OVSL script \"%ls\"", context->recipient.cstr());
      // The script runs on a pool thread, perhaps after the caller's event is gone: a delayed
      // action restored from the database frees its event as soon as ExecuteAction returns. The
      // copy lives as long as the context.
      context->eventCopy = std::make_unique<Event>(*event);
      ThreadPoolExecute(g_mainThreadPool, ExecuteActionScript, context.release());
      break;
   default:
      // A type this server does not know did nothing, which must not read
      // as a success in the log.
      ovlog_debug_tag(ACTION_DEBUG_TAG, 3, L"Unknown action type %d - nothing to execute", action.type);
      context->success = false;
      break;
   }
}

void ExecuteAction(uint32_t actionId, const Event *event, const Alarm *alarm, const uuid &ruleGuid, const wchar_t *ruleDescription)
{
   // An unknown id ends here without a log row or a failure event, as no context exists yet; the
   // same holds for a disabled action below.
   std::shared_ptr<Action> action = GetAction(actionId);
   if (action == nullptr)
      return;
   String ruleText = ruleGuid.toString();
   if (action->isDisabled)
   {
      ovlog_debug_tag(ACTION_DEBUG_TAG, 3, L"Action \"%ls\" [%u] triggered by rule %ls is disabled and will not be executed", action->name,
                      action->id, ruleText.cstr());
      return;
   }
   ovlog_debug_tag(ACTION_DEBUG_TAG, 3, L"Executing action \"%ls\" [%u] of type %ls triggered by rule %ls", action->name, action->id,
                   ActionTypeShortName(action->type), ruleText.cstr());

   auto context = std::make_unique<ActionExecutionContext>();
   // Set before anything else, because the destructor dereferences it.
   context->action = action;
   // Trimmed, so that a recipient of blanks counts as empty in the checks of Dispatch. The data is
   // trimmed for the same reason, while the subject keeps its spaces.
   context->recipient = event->expandText(action->rcptAddr, alarm).trimmed();
   context->subject = event->expandText(action->emailSubject, alarm);
   context->data = event->expandText(action->data.isNull() ? L"" : action->data.cstr(), alarm).trimmed();
   context->eventId = event->getId();
   context->eventCode = event->getCode();
   context->ruleGuid = ruleGuid;
   // A null description becomes an empty text, which the log row and the failure event can use as
   // it is.
   context->ruleDescription = String((ruleDescription != nullptr) ? ruleDescription : L"");
   Dispatch(std::move(context), event, alarm);
}
