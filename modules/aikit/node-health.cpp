// "get-node-health": one node's health at operating-system level in one
// call, read live through its agent, else over SNMP, else given as the last
// collected values of its operating-system items, with the reason.
#include "aikit.h"
#include "node-health.h"

#include <ovcore-ai-functions.h>
#include <ovcore-datacoll-item.h>
#include <ovcore-nodes-node-flags.h>
#include <ovcore-nodes-node.h>
#include <ovcore-objects-access-rights.h>
#include <ovcore-objects-classes.h>
#include <ovtext.h>
#include <ovunicode-string.h>

#include <ctime>
#include <memory>
#include <string>

namespace
{
constexpr int64_t DEFAULT_TOP = 5;
constexpr int64_t MAX_TOP = 50;
// Bounds the entries listed, not the objects looked at: a skipped item adds nothing to the array
// whose size the loop tests.
constexpr int MAX_FALLBACK_VALUES = 50;
constexpr size_t REASON_LIMIT = 255;

// Returns a new reference that the caller must hand on. "source" stays null until ReadHealth or
// Fallback replaces it, and the "findings" array has to exist here because Findings only borrows
// it.
json_t *DocumentFrame(Node &node)
{
   json_t *document = json_object();
   json_object_set_new(document, "nodeId", json_integer(node.getId()));
   json_object_set_new(document, "nodeName", json_string(WideToUTF8(node.getName()).c_str()));
   json_object_set_new(document, "platform", json_string(WideToUTF8(node.getPlatformName().cstr()).c_str()));
   time_t now = time(nullptr);
   json_object_set_new(document, "timestamp", (now != 0) ? json_string(FormatISO8601Timestamp(now).c_str()) : json_null());
   json_object_set_new(document, "source", json_null());
   json_object_set_new(document, "findings", json_array());
   return document;
}

std::string Reason(const std::string &text)
{
   std::string reason(text);
   CutUTF8(&reason, REASON_LIMIT);
   return reason;
}

// Returns a new array, empty when no item fits, so "dciLastValues" is present in every fallback
// answer. The pattern wants the percentage forms: "System.Memory.Physical.UsedPerc" fits,
// "System.Memory.Physical.Used" does not, and the file system names need an opening parenthesis
// after "Perc".
json_t *LastCollectedValues(Node &node, uint32_t userId)
{
   json_t *values = json_array();
   std::unique_ptr<SharedObjectArray<DCObject>> objects(node.getDCObjectsByRegex(
       L"^(System\\.CPU\\.(Usage|LoadAvg)|System\\.Memory\\.(Physical|Swap|Virtual)\\.(Used|Available|Free)Perc|FileSystem\\.(Used|Free|"
       L"Avail)Perc\\(|System\\.Uptime|Agent\\.Uptime|HostMib\\.Memory\\.)",
       true, userId));
   for (int i = 0; (objects != nullptr) && (i < objects->size()) && (json_array_size(values) < MAX_FALLBACK_VALUES); i++)
   {
      DCObject *object = objects->get(i);
      // The type test must stay ahead of the cast to DCItem below. A timestamp of 0 is treated as
      // nothing collected yet.
      if ((object->getType() != DCO_TYPE_ITEM) || (object->getLastValueTimestamp() == 0))
         continue;
      SharedString value = static_cast<DCItem *>(object)->getLastValue();
      if (value.isEmpty())
         continue;
      // json_pack copies its strings, and the temporaries behind the c_str() pointers live until
      // the whole statement ends, so none of them needs a variable. The "I" format reads a
      // json_int_t from the variable arguments, hence the cast of the id. Values stay text even
      // when they are numeric.
      json_array_append_new(values,
                            json_pack("{s:I,s:s,s:s,s:s,s:s}", "dciId", static_cast<json_int_t>(object->getId()), "name",
                                      WideToUTF8(object->getName().cstr()).c_str(), "description",
                                      WideToUTF8(object->getDescription().cstr()).c_str(), "value", WideToUTF8(value.cstr()).c_str(),
                                      "timestamp", FormatISO8601TimestampMs(object->getLastValueTimestamp()).c_str()));
   }
   return values;
}

// The common end of the paths on which no live source gave data. The finding is critical whatever
// the reason, a denied right included, and the same reason is repeated in "liveDataUnavailable".
void Fallback(Node &node, uint32_t userId, const std::string &reason, json_t *document, Findings &findings)
{
   findings.add("critical", "general", "live OS data unavailable: %s; last collected DCI values are provided instead", reason.c_str());
   json_object_set_new(document, "source", json_string("dci"));
   json_object_set_new(document, "liveDataUnavailable", json_string(reason.c_str()));
   json_object_set_new(document, "dciLastValues", LastCollectedValues(node, userId));
}

// Fills the document from the first source that answers.
void ReadHealth(Node &node, uint32_t userId, int top, json_t *document, Findings &findings)
{
   uint64_t capabilities = node.getCapabilities();
   bool hasAgent = (capabilities & NC_IS_NATIVE_AGENT) != 0, hasSnmp = (capabilities & NC_IS_SNMP) != 0;
   std::string agentProblem;
   // Used only when SNMP stands in for the agent. A denied right lowers it to "info", because that
   // says nothing about the node's own condition.
   const char *agentSeverity = "critical";
   if (hasAgent)
   {
      if (node.checkAccessRights(userId, OBJECT_ACCESS_READ_AGENT))
      {
         // A false result leaves document and findings untouched, which is what lets the SNMP path
         // below fill the same document.
         if (AgentHealthSections(node, userId, top, document, findings))
         {
            json_object_set_new(document, "source", json_string("agent"));
            return;
         }
         agentProblem = "Orvane agent is not reachable";
      }
      else
      {
         agentProblem = "access to Orvane agent data is denied";
         agentSeverity = "info";
      }
      // With no SNMP to try, the agent's problem alone is the reason. This return also means that
      // the next test for missing SNMP is reached only by nodes without an agent.
      if (!hasSnmp)
      {
         Fallback(node, userId, Reason(agentProblem), document, findings);
         return;
      }
   }
   if (!hasSnmp)
   {
      Fallback(node, userId, "node has neither Orvane agent nor SNMP", document, findings);
      return;
   }
   // Stays empty only if the rights check passed and the SNMP sections were filled, so the empty
   // text serves as the success flag below.
   std::string snmpProblem;
   if (!node.checkAccessRights(userId, OBJECT_ACCESS_READ_SNMP))
      snmpProblem = "access to SNMP data is denied";
   else if (!SNMPHealthSections(node, document, findings))
      snmpProblem = "SNMP agent is not reachable";
   if (snmpProblem.empty())
   {
      json_object_set_new(document, "source", json_string("snmp"));
      // A node that has only SNMP gets no such finding: nothing was replaced, and agentProblem is
      // empty.
      if (hasAgent)
         findings.add(agentSeverity, "general",
                      "%s; data was read via SNMP instead (services, processes, clock and agent problems are not available)",
                      agentProblem.c_str());
      return;
   }
   // With both sources tried the reasons are joined, for example "Orvane agent is not reachable;
   // SNMP agent is not reachable".
   Fallback(node, userId, Reason(hasAgent ? agentProblem + "; " + snmpProblem : snmpProblem), document, findings);
}
} // namespace

int NodeHealthTop(json_t *arguments)
{
   json_t *value = json_object_get(arguments, "top");
   // The type is tested first so that null, a real number, an array or an object gives the
   // default: 2.5 yields 5, not 2. An accepted value is narrowed to 32 bits and then clamped, so 0
   // becomes 1 and 200 becomes 50.
   int64_t top = (json_is_integer(value) || json_is_string(value) || json_is_boolean(value))
                     ? static_cast<int32_t>(GetJsonIntegerArgument(arguments, "top", DEFAULT_TOP))
                     : DEFAULT_TOP;
   return static_cast<int>(std::min(std::max<int64_t>(top, 1), MAX_TOP));
}

std::string F_GetNodeHealth(json_t *arguments, uint32_t userId)
{
   std::shared_ptr<NetObj> object = FindObjectByNameOrId(arguments, "object", OBJECT_NODE);
   // The class is tested again on the object found, since the static cast to Node below has no
   // check of its own.
   if ((object == nullptr) || (object->getObjectClass() != OBJECT_NODE))
      return Refusal("Node not found");
   if (!object->checkAccessRights(userId, OBJECT_ACCESS_READ))
      return Refusal(AI_ACCESS_DENIED);
   auto node = std::static_pointer_cast<Node>(object);
   int top = NodeHealthTop(arguments);
   json_t *document = DocumentFrame(*node);
   // Must be built after the frame and used before the document goes to JsonResult, because it
   // writes into an array that the document owns.
   Findings findings(json_object_get(document, "findings"));
   ReadHealth(*node, userId, top, document, findings);
   return JsonResult(document);
}
