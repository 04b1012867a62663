// "force-poll": one of the core's forced polls queued on the poller pool at
// once. A waiting call attaches a message buffer of its own to the object
// before the poll is queued and detaches it before it answers, so that two
// waiting polls of one object each read every message, and a buffer is
// never written after its reader let go of it.
#include "aikit.h"
#include "device-operations.h"

#include <ovcore-ai-functions.h>
#include <ovcore-kernel-thread-pools.h>
#include <ovcore-objects-access-rights.h>
#include <ovcore-objects-netobj.h>
#include <ovcore-objects-pollable.h>
#include <ovcore-objects-poller-info.h>
#include <ovlog.h>
#include <ovmutex.h>
#include <ovthreadpool.h>
#include <ovtime.h>
#include <ovunicode-string.h>

#include <cstring>
#include <memory>

namespace
{
constexpr int64_t DEFAULT_TIMEOUT_SECONDS = 30;
constexpr int32_t MAX_TIMEOUT_SECONDS = 300;
constexpr size_t NAME_LIMIT = 255;
constexpr size_t MESSAGE_LIMIT = 511;

typedef void (Pollable::*ForcedPollOperation)(PollerInfo *, ClientSession *, uint32_t);

struct PollTypeInfo
{
   const char *name;
   PollType pollerType;
   uint32_t acceptedBit;
   ForcedPollOperation operation;
};

// The ICMP poll is left out: it is never forced.
const PollTypeInfo POLL_TYPES[] = {
    {"status", PollType::STATUS, POLL_TYPE_STATUS, &Pollable::doForcedStatusPoll},
    {"configuration", PollType::CONFIGURATION, POLL_TYPE_CONFIGURATION, &Pollable::doForcedConfigurationPoll},
    {"instance-discovery", PollType::INSTANCE_DISCOVERY, POLL_TYPE_INSTANCE_DISCOVERY, &Pollable::doForcedInstanceDiscoveryPoll},
    {"topology", PollType::TOPOLOGY, POLL_TYPE_TOPOLOGY, &Pollable::doForcedTopologyPoll},
    {"routing-table", PollType::ROUTING_TABLE, POLL_TYPE_ROUTING_TABLE, &Pollable::doForcedRoutingTablePoll},
    {"discovery", PollType::DISCOVERY, POLL_TYPE_DISCOVERY, &Pollable::doForcedDiscoveryPoll},
    {"autobind", PollType::AUTOBIND, POLL_TYPE_AUTOBIND, &Pollable::doForcedAutobindPoll},
    {"map-update", PollType::MAP_UPDATE, POLL_TYPE_MAP_UPDATE, &Pollable::doForcedMapUpdatePoll},
};

// What a waiting call shares with its poll task; the last of the two to let
// go frees it.
struct PollWaitState
{
   std::shared_ptr<PollerMessageBuffer> sink = std::make_shared<PollerMessageBuffer>();
   Condition completed{true};
   int64_t startTime = GetCurrentTimeMs();
};

struct ForcePollContext
{
   std::shared_ptr<NetObj> object;
   PollerInfo *poller;
   ForcedPollOperation operation;
   std::shared_ptr<PollWaitState> wait;
};

const PollTypeInfo *FindPollType(const char *name)
{
   for (const PollTypeInfo &type : POLL_TYPES)
      if (strcmp(type.name, name) == 0)
         return &type;
   return nullptr;
}

std::string PollTypeError(const std::string &message)
{
   json_t *names = json_array();
   for (const PollTypeInfo &type : POLL_TYPES)
      json_array_append_new(names, json_string(type.name));
   return JsonResult(json_pack("{s:s%,s:o}", "error", message.data(), message.size(), "validTypes", names));
}

json_t *ObjectReference(const NetObj &object)
{
   return json_pack("{s:I,s:o,s:s}", "id", static_cast<json_int_t>(object.getId()), "name", json_string_w(object.getName()), "class",
                    object.getObjectClassNameA());
}

void RunPoll(const std::shared_ptr<ForcePollContext> &context)
{
   (context->object->getPollable()->*context->operation)(context->poller, nullptr, 0);
   if (context->wait != nullptr)
   {
      context->object->detachPollerMessageBuffer(context->wait->sink.get());
      context->wait->completed.set();
   }
}

std::string CapturedText(const PollWaitState &wait)
{
   LockGuard guard(wait.sink->lock);
   return WideToUTF8(wait.sink->messages.cstr());
}

// Whether the poll ended within timeoutMs; a wake-up before that does not
// shorten the wait. The event is only read through its own lock.
bool WaitForCompletion(PollWaitState *wait, int64_t timeoutMs)
{
   int64_t deadline = GetMonotonicClockTime() + timeoutMs;
   for (;;)
   {
      int64_t left = deadline - GetMonotonicClockTime();
      if (wait->completed.wait(static_cast<uint32_t>((left > 0) ? left : 0)))
         return true;
      if (left <= 0)
         return false;
   }
}

std::string WaitForPoll(const std::shared_ptr<ForcePollContext> &context, const PollTypeInfo &type, int32_t timeoutSeconds)
{
   std::shared_ptr<PollWaitState> wait = std::make_shared<PollWaitState>();
   context->wait = wait;
   NetObj &object = *context->object;
   object.attachPollerMessageBuffer(wait->sink);
   ThreadPoolExecuteTask(g_pollerThreadPool, [context] { RunPoll(context); });
   bool completed = WaitForCompletion(wait.get(), static_cast<int64_t>(timeoutSeconds) * 1000);
   // Nothing is written into the buffer once this returns.
   object.detachPollerMessageBuffer(wait->sink.get());
   int64_t now = GetCurrentTimeMs();
   std::string output = CapturedText(*wait);
   json_t *result = json_pack("{s:b,s:b,s:o,s:s,s:b}", "accepted", 1, "waited", 1, "object", ObjectReference(object), "pollType", type.name,
                              "completed", completed ? 1 : 0);
   if (completed)
   {
      json_object_set_new(result, "durationMs", json_integer(now - wait->startTime));
      json_object_set_new(result, "pollerOutput", json_stringn(output.data(), output.size()));
   }
   else
   {
      json_object_set_new(result, "timedOut", json_true());
      json_object_set_new(result, "timeoutSeconds", json_integer(timeoutSeconds));
      json_object_set_new(result, "partialPollerOutput", json_stringn(output.data(), output.size()));
      json_object_set_new(result, "message", json_string("Poll is still running; partial diagnostic output captured."));
   }
   return JsonResult(result);
}

std::string NotApplicable(const PollTypeInfo &type, const NetObj &object)
{
   std::string name = WideToUTF8(object.getName());
   CutUTF8(&name, NAME_LIMIT);
   std::string message =
       std::string("Poll type '") + type.name + "' is not applicable to " + object.getObjectClassNameA() + " '" + name + "'";
   CutUTF8(&message, MESSAGE_LIMIT);
   return Refusal(message);
}
} // namespace

std::string F_ForcePoll(json_t *arguments, uint32_t userId)
{
   const char *typeName = GetJsonStringArgument(arguments, "pollType");
   if ((typeName == nullptr) || (*typeName == 0))
      return PollTypeError("pollType is required");
   const PollTypeInfo *type = FindPollType(typeName);
   if (type == nullptr)
   {
      std::string message = std::string("Unknown poll type '") + typeName + "'";
      CutUTF8(&message, NAME_LIMIT);
      return PollTypeError(message);
   }
   std::shared_ptr<NetObj> object = FindObjectByNameOrId(arguments, "object", -1);
   if (object == nullptr)
      return Refusal(AI_OBJECT_NOT_FOUND);
   if (!object->checkAccessRights(userId, OBJECT_ACCESS_READ))
      return Refusal(AI_ACCESS_DENIED);
   Pollable *pollable = object->getPollable();
   if ((pollable == nullptr) || ((pollable->getPollTypes() & type->acceptedBit) == 0))
      return NotApplicable(*type, *object);

   bool wait = GetJsonBooleanArgument(arguments, "wait", false);
   int32_t timeoutSeconds = static_cast<int32_t>(GetJsonIntegerArgument(arguments, "timeoutSeconds", DEFAULT_TIMEOUT_SECONDS));
   if (timeoutSeconds < 1)
      timeoutSeconds = 1;
   else if (timeoutSeconds > MAX_TIMEOUT_SECONDS)
      timeoutSeconds = MAX_TIMEOUT_SECONDS;
   ovlog_debug_tag(L"ai.tools", 4, L"Force '%hs' poll for object [%u] %ls by AI assistant (user [%u], wait=%hs)", type->name,
                   object->getId(), object->getName(), userId, wait ? "true" : "false");

   auto context = std::make_shared<ForcePollContext>();
   context->object = object;
   context->poller = RegisterPoller(type->pollerType, object);
   context->operation = type->operation;
   if (wait)
      return WaitForPoll(context, *type, timeoutSeconds);
   ThreadPoolExecuteTask(g_pollerThreadPool, [context] { RunPoll(context); });
   return JsonResult(json_pack("{s:b,s:b,s:o,s:s,s:s}", "accepted", 1, "waited", 0, "object", ObjectReference(*object), "pollType", type->name,
                               "message", "Poll scheduled. Inspect object state after a short delay."));
}
