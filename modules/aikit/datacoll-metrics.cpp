// The assistant's changes of metrics: a new single-value item on an
// object, a change of the properties it names, and deletion. A change is
// read and checked as a whole first and then handed to the item as one
// change document, so a change that fails leaves the item as it was.
#include "datacoll-functions.h"

#include "aikit.h"
#include "exact-object-lookup.h"

#include <ovcore-ai-functions.h>
#include <ovcore-kernel-ids.h>
#include <ovcore-objects-immediate-save.h>
#include <ovcore-objects-classes.h>
#include <ovcore-objects-netobj.h>

#include <ovrcc.h>
#include <ovsrv-dci-types.h>
#include <ovtext.h>

#include <strings.h>

#include <cinttypes>
#include <cstdio>
#include <initializer_list>

namespace
{
// Polling and retention texts from arguments are cut to this length.
constexpr size_t TIME_TEXT_LIMIT = 63;

// A time setting's text: a string (cut), or an integer in decimal (a
// change reads it without sign); false for any other value.
bool TimeSettingText(json_t *value, bool asUnsigned, String *text)
{
   // The output text is written only when the result is true; a caller that ignores the result
   // keeps what it had before, which is an empty String for a new metric.
   if (json_is_string(value))
   {
      *text = String(json_string_value(value));
      // The limit counts characters of the converted text, so a text of 70 characters keeps its
      // first 63 and is accepted, not refused.
      if (text->length() > TIME_TEXT_LIMIT)
         *text = text->substring(0, TIME_TEXT_LIMIT);
      return true;
   }
   if (json_is_integer(value))
   {
      // Room for the longest 64-bit decimal: 20 digits unsigned, or a sign and 19 digits, plus the
      // terminator. Read without sign, -1 becomes 18446744073709551615.
      char number[32];
      if (asUnsigned)
         snprintf(number, sizeof(number), "%" PRIu64, static_cast<uint64_t>(json_integer_value(value)));
      else
         snprintf(number, sizeof(number), "%" PRId64, static_cast<int64_t>(json_integer_value(value)));
      *text = String(number);
      return true;
   }
   return false;
}

// What a change of a metric needs on the metric's object, and so on the
// node "sourceNode" names: that node collects the values, and a user must
// not make it collect for an object when the user could not change the
// node's own collection.
constexpr uint64_t CHANGE_RIGHTS = OBJECT_ACCESS_READ | OBJECT_ACCESS_MODIFY;

// Writes the id only when a node was found, so callers must set it to 0 beforehand. The returned
// text decides success; the id alone does not tell a refusal from an argument that named nothing.
std::string FindSourceNode(json_t *arguments, uint32_t userId, uint32_t *nodeId)
{
   std::shared_ptr<NetObj> node;
   std::string refusal = FindSecondObject(arguments, "sourceNode", OBJECT_NODE, userId, CHANGE_RIGHTS, "Source node not found", &node);
   if (node != nullptr)
      *nodeId = node->getId();
   return refusal;
}

// "active" or "disabled"; -1 for anything else.
int StatusOfName(const char *name)
{
   // Case does not matter, so "Active" and "ACTIVE" are taken as well.
   if (strcasecmp(name, "active") == 0)
      return ITEM_STATUS_ACTIVE;
   if (strcasecmp(name, "disabled") == 0)
      return ITEM_STATUS_DISABLED;
   return -1;
}

// What "create-metric" reads before it looks at the object.
struct NewMetric
{
   // The members without an initial value are set by ReadNewMetric and may be read only after it
   // has returned an empty text; a refusal can leave the later ones unset.
   int origin;
   int dataType;
   int pollingType = DCI_SCHEDULE_DEFAULT;
   String pollingText;
   int retentionType = DCI_RETENTION_DEFAULT;
   String retentionText;
   int delta;
   int32_t sampleCount;
   int32_t multiplier;
   int status;
   uint32_t anomalyBits;
};

// Uses nothing but the arguments, so a bad value is refused before any object is opened or an item
// id is taken. The first bad argument ends the reading, and its text is the only one reported.
std::string ReadNewMetric(json_t *arguments, NewMetric *metric)
{
   metric->origin = CodeOfNameArgument(arguments, "origin", g_dciOriginNames, L"agent");
   if (metric->origin == -1)
      return Refusal(TEXT_INVALID_ORIGIN);
   metric->dataType = CodeOfNameArgument(arguments, "dataType", g_dciDataTypeNames, L"string");
   if (metric->dataType == -1)
      return Refusal(TEXT_INVALID_DATA_TYPE);
   json_t *value = json_object_get(arguments, "pollingInterval");
   if (value != nullptr)
   {
      // The presence of the argument alone switches the schedule from default to custom: 300 gives
      // the custom type with the text "300", and no argument leaves the default type with an empty
      // text.
      metric->pollingType = DCI_SCHEDULE_CUSTOM;
      TimeSettingText(value, false, &metric->pollingText);
   }
   value = json_object_get(arguments, "retentionTime");
   if (value != nullptr)
   {
      metric->retentionType = DCI_RETENTION_CUSTOM;
      TimeSettingText(value, false, &metric->retentionText);
   }
   metric->delta = CodeOfNameArgument(arguments, "deltaCalculation", g_dciDeltaCalculationNames, L"none");
   if (metric->delta == -1)
      return Refusal(TEXT_INVALID_DELTA);
   metric->sampleCount = static_cast<int32_t>(GetJsonIntegerArgument(arguments, "sampleCount", 1));
   metric->multiplier = static_cast<int32_t>(GetJsonIntegerArgument(arguments, "multiplier", 0));
   const char *status = GetJsonStringArgument(arguments, "status");
   // A missing status creates the metric active; a status that is given but unknown is refused and
   // does not fall back to that.
   metric->status = StatusOfName((status != nullptr) ? status : "active");
   if (metric->status == -1)
      return Refusal("Invalid status specified");
   const char *anomaly = GetJsonStringArgument(arguments, "anomalyDetection");
   if (!AnomalyDetectionBits((anomaly != nullptr) ? anomaly : "none", &metric->anomalyBits))
      return Refusal("Invalid anomaly detection mode specified");
   return std::string();
}

// The settings of a new item beyond its constructor's.
void ConfigureNewItem(DCItem *dci, const NewMetric &metric, uint32_t sourceNodeId, json_t *arguments)
{
   // The item is not yet attached to its object, so it can be set up in several steps without
   // anyone seeing it half configured. F_CreateMetric must therefore call this before addDCObject.
   dci->setStatus(metric.status, false, false);
   if (metric.delta != DCM_ORIGINAL_VALUE)
      dci->setDeltaCalculation(metric.delta);
   if (metric.sampleCount != 1)
      dci->setSampleCount(metric.sampleCount);
   // Collects the settings that go in through updateFromJSON instead of a setter; they are applied
   // together at the end.
   json_t *changes = json_object();
   if (metric.multiplier != 0)
      json_object_set_new(changes, "multiplier", json_integer(metric.multiplier));
   const char *unitName = GetJsonStringArgument(arguments, "unitName");
   // An empty unit name or script counts as not given, whereas comments and user tag are passed on
   // even when empty.
   if ((unitName != nullptr) && (*unitName != 0))
      dci->setUnitName(String(unitName));
   const char *script = GetJsonStringArgument(arguments, "transformationScript");
   if ((script != nullptr) && (*script != 0))
      dci->setTransformationScript(String(script));
   const char *comments = GetJsonStringArgument(arguments, "comments");
   if (comments != nullptr)
      json_object_set_new(changes, "comments", json_string(comments));
   const char *userTag = GetJsonStringArgument(arguments, "userTag");
   if (userTag != nullptr)
      dci->setUserTag(String(userTag));

   // Zero means that no source node was named; a nonzero id has already passed the rights check in
   // FindSourceNode.
   if (sourceNodeId != 0)
      dci->setSourceNode(sourceNodeId);
   int64_t snmpPort = GetJsonIntegerArgument(arguments, "snmpPort", 0);
   if (snmpPort >= 1)
      json_object_set_new(changes, "snmpPort", json_integer(snmpPort));
   // Starts from the flags the constructor gave the item, adds the anomaly detection bits and lets
   // the flag arguments work on the sum. The last argument is false, so "aggregateOnCluster" is
   // not taken at creation, while an edit does take it.
   dci->setFlags(ApplyFlagArguments(arguments, dci->getFlags() | metric.anomalyBits, false));
   // Skipped when nothing was collected, so a metric with plain settings never goes through an
   // update.
   if (json_object_size(changes) > 0)
      dci->updateFromJSON(changes, false);
   // The document belongs to this function and is released on its single way out.
   json_decref(changes);
}

// A change of a metric, read from the arguments and checked as a whole.
class MetricChange
{
 public:
   // Takes the item's present flags as the starting point, so flags that the arguments do not
   // mention keep their state. Usage is in two steps: read once, then apply only if read returned
   // an empty text.
   MetricChange(const DCItem &dci, uint32_t userId) : m_document(json_object()), m_flags(dci.getFlags()), m_userId(userId) {}
   ~MetricChange() { json_decref(m_document); }
   // Copying is ruled out because two objects would own the same document and both destructors
   // would release it.
   MetricChange(const MetricChange &) = delete;
   MetricChange &operator=(const MetricChange &) = delete;

   // The failure text of the first argument that cannot be taken, in the
   // order the arguments are documented; empty when all can.
   std::string read(json_t *arguments)
   {
      // Each step runs only while no failure has been found, so the text returned belongs to the
      // first bad argument. The steps fill the private document and flag word and do not touch the
      // item.
      std::string failure = readSchedule(arguments);
      if (failure.empty())
         failure = readStatus(arguments);
      if (failure.empty())
      {
         copyTexts(arguments, {"unitName", "name", "description"});
         failure = readCodes(arguments);
      }
      if (failure.empty())
      {
         copyIntegers(arguments, {"sampleCount", "multiplier"});
         copyTexts(arguments, {"transformationScript", "comments", "userTag", "systemTag"});
         failure = readSourceNode(arguments);
      }
      if (failure.empty())
      {
         readSnmpPort(arguments);
         failure = readAnomalyDetection(arguments);
      }
      // Runs after readAnomalyDetection so that it works on the word with the new mode bits. It
      // also runs after a failure, which has no effect on the item, since the caller then drops
      // the whole change.
      m_flags = ApplyFlagArguments(arguments, m_flags, true);
      return failure;
   }

   // True when the item took the whole change.
   bool apply(DCItem *dci)
   {
      // The flags are added last because two steps of read can alter them. They are written even
      // when no flag argument was given; the item then gets back the word that the constructor
      // read from it.
      json_object_set_new(m_document, "flags", json_integer(m_flags));
      return dci->updateFromJSON(m_document, false) == RCC_SUCCESS;
   }

 private:
   // Treats both time settings alike through one table. A missing argument leaves the setting as
   // it is, while a JSON null counts as given and is refused, since it is neither string nor
   // integer. A polling interval of 300 puts the custom schedule type and the text "300" into the
   // document.
   std::string readSchedule(json_t *arguments)
   {
      static const struct
      {
         const char *argument;
         const char *typeMember;
         const char *failure;
      } settings[] = {{"pollingInterval", "pollingScheduleType", "Invalid polling interval value"},
                      {"retentionTime", "retentionType", "Invalid retention time value"}};
      for (const auto &setting : settings)
      {
         json_t *value = json_object_get(arguments, setting.argument);
         if (value == nullptr)
            continue;
         String text;
         if (!TimeSettingText(value, true, &text))
            return Refusal(setting.failure);
         json_object_set_new(m_document, setting.typeMember, json_integer(DCI_SCHEDULE_CUSTOM));
         json_object_set_new(m_document, setting.argument, json_string_w(text));
      }
      return std::string();
   }

   std::string readStatus(json_t *arguments)
   {
      const char *name = GetJsonStringArgument(arguments, "status");
      if (name == nullptr)
         return std::string();
      int status = StatusOfName(name);
      if (status == -1)
         return Refusal("Invalid status specified");
      // Reached only for a known name; without the argument the document gets no "status" member
      // at all.
      json_object_set_new(m_document, "status", json_integer(status));
      return std::string();
   }

   std::string readCodes(json_t *arguments)
   {
      static const struct
      {
         const char *member;
         const CodeLookupElement *table;
         // Holds the address of each text variable and not its value, so the text is fetched only
         // when a refusal needs it. That keeps the table independent of when those variables,
         // defined elsewhere, are initialized.
         const char *const *failure;
      } codes[] = {{"origin", g_dciOriginNames, &TEXT_INVALID_ORIGIN},
                   {"dataType", g_dciDataTypeNames, &TEXT_INVALID_DATA_TYPE},
                   {"deltaCalculation", g_dciDeltaCalculationNames, &TEXT_INVALID_DELTA}};
      for (const auto &code : codes)
      {
         // Names that are not given must be skipped here; otherwise the lookup would fall back to
         // its default name, for which null is passed below, and an edit would touch codes that
         // nobody asked to change.
         if (GetJsonStringArgument(arguments, code.member) == nullptr)
            continue;
         int value = CodeOfNameArgument(arguments, code.member, code.table, nullptr);
         if (value == -1)
            return Refusal(*code.failure);
         json_object_set_new(m_document, code.member, json_integer(value));
      }
      return std::string();
   }

   // Tells three cases apart: no argument keeps the present node, an empty text or "none" in any
   // case writes 0 and so removes it, and any other text must name a node on which the user holds
   // CHANGE_RIGHTS.
   std::string readSourceNode(json_t *arguments)
   {
      const char *reference = GetJsonStringArgument(arguments, "sourceNode");
      if (reference == nullptr)
         return std::string();
      uint32_t nodeId = 0;
      if ((*reference != 0) && (strcasecmp(reference, "none") != 0))
      {
         std::string refusal = FindSourceNode(arguments, m_userId, &nodeId);
         if (!refusal.empty())
            return refusal;
      }
      json_object_set_new(m_document, "sourceNode", json_integer(nodeId));
      return std::string();
   }

   // Anything but an integer resets the port to the node's default.
   void readSnmpPort(json_t *arguments)
   {
      // A missing argument keeps the port; the reset applies only when the member is present, for
      // example as a JSON null.
      json_t *value = json_object_get(arguments, "snmpPort");
      if (value != nullptr)
         json_object_set_new(m_document, "snmpPort", json_integer(json_is_integer(value) ? json_integer_value(value) : 0));
   }

   std::string readAnomalyDetection(json_t *arguments)
   {
      const char *mode = GetJsonStringArgument(arguments, "anomalyDetection");
      if (mode == nullptr)
         return std::string();
      uint32_t bits;
      if (!AnomalyDetectionBits(mode, &bits))
         return Refusal("Invalid anomaly detection mode specified");
      // Both mode bits are cleared before the new ones go in. With a plain OR, going from "both"
      // to "ai" would leave the IFOREST bit set and the mode would stay "both".
      m_flags = (m_flags & ~(DCObject::ANOMALY_DETECTION_IFOREST | DCObject::ANOMALY_DETECTION_AI)) | bits;
      return std::string();
   }

   // Copies only the members that are given. Empty texts are copied too, so this step does not
   // hold back a request to clear a text such as the comments.
   void copyTexts(json_t *arguments, std::initializer_list<const char *> members)
   {
      for (const char *member : members)
      {
         const char *text = GetJsonStringArgument(arguments, member);
         if (text != nullptr)
            json_object_set_new(m_document, member, json_string(text));
      }
   }

   void copyIntegers(json_t *arguments, std::initializer_list<const char *> members)
   {
      for (const char *member : members)
      {
         json_t *value = json_object_get(arguments, member);
         // A value of another type is passed over without a failure text, so "sampleCount" given
         // as the string "5" or the real number 5.0 leaves the setting out of the change.
         if (json_is_integer(value))
            json_object_set_new(m_document, member, json_integer(json_integer_value(value)));
      }
   }

   // Owned from construction to destruction; updateFromJSON gets it as a plain argument and the
   // destructor releases it afterwards.
   json_t *m_document;
   uint32_t m_flags;
   uint32_t m_userId;
};

// The format must contain exactly one conversion, %u, because the id is the only value passed. The
// result is cut at 127 characters.
std::string FormatWithId(const char *format, uint32_t id)
{
   char text[128];
   snprintf(text, sizeof(text), format, id);
   return text;
}
} // namespace

// Works from cheap checks to lasting effects: arguments first, then the object and its rights,
// then the source node, and only then a new id and the item. Each refusal before the constructor
// leaves nothing to undo.
std::string F_CreateMetric(json_t *arguments, uint32_t userId)
{
   const char *name = MetricReference(arguments);
   if (name == nullptr)
      return Refusal("Metric name must be provided");
   NewMetric metric;
   std::string failure = ReadNewMetric(arguments, &metric);
   if (!failure.empty())
      return failure;
   std::shared_ptr<DataCollectionTarget> target;
   failure = OpenCollectionTarget(arguments, userId, OBJECT_ACCESS_READ, true, &target);
   if (!failure.empty())
      return failure;
   uint32_t sourceNodeId = 0;
   // Looked up only when the argument is a string; otherwise the id stays 0 and ConfigureNewItem
   // sets no source node.
   if (json_is_string(json_object_get(arguments, "sourceNode")))
   {
      failure = FindSourceNode(arguments, userId, &sourceNodeId);
      if (!failure.empty())
         return failure;
   }

   String metricName(name);
   const char *description = GetJsonStringArgument(arguments, "description");
   // Empty time texts are passed as null. The temporary String around the description lives until
   // this full statement ends, which covers the constructor call but nothing later. Without a
   // description the metric's name takes its place.
   auto dci = new DCItem(CreateUniqueId(IDG_ITEM), metricName, metric.origin, metric.dataType, metric.pollingType,
                         metric.pollingText.isEmpty() ? nullptr : metric.pollingText.cstr(), metric.retentionType,
                         metric.retentionText.isEmpty() ? nullptr : metric.retentionText.cstr(), target,
                         (description != nullptr) ? String(description).cstr() : metricName.cstr());
   ConfigureNewItem(dci, metric, sourceNodeId, arguments);
   // Read while the item still belongs to this function; after a successful add it belongs to the
   // object and the raw pointer is not used again.
   uint32_t dciId = dci->getId();
   if (!target->addDCObject(dci, false, true))
   {
      // The object has not taken the item over when the add fails, so it must be freed here.
      delete dci;
      return Refusal("Failed to create data collection item");
   }
   return "Metric created successfully with ID " + std::to_string(dciId);
}

// The modify right and the limit to single-value items are both checked by OpenMetric. The
// object's collection is marked as changed only after the item has taken the change.
std::string F_EditMetric(json_t *arguments, uint32_t userId)
{
   MetricScope scope;
   std::string failure = OpenMetric(arguments, userId, {OBJECT_ACCESS_READ, true, true}, &scope);
   if (!failure.empty())
      return failure;
   // The cast relies on the singleValueOnly requirement passed above; a table metric is refused
   // before this point. The pointer is borrowed, and scope keeps the item alive until the function
   // returns.
   auto dci = static_cast<DCItem *>(scope.dci.get());
   MetricChange change(*dci, userId);
   failure = change.read(arguments);
   if (!failure.empty())
      return failure;
   if (!change.apply(dci))
      return Refusal("Failed to update metric");
   MarkCollectionModified(*dci);
   return FormatWithId("Metric with ID %u updated successfully", dci->getId());
}

// Accepts table metrics as well, since nothing here depends on the kind of item. Success has two
// stages, removal from the object and storing that removal, and each has its own failure text.
std::string F_DeleteMetric(json_t *arguments, uint32_t userId)
{
   MetricScope scope;
   std::string failure = OpenMetric(arguments, userId, {OBJECT_ACCESS_READ, true, false}, &scope);
   if (!failure.empty())
      return failure;
   // Kept in a local variable because every message after the deletion still needs it.
   uint32_t dciId = scope.dci->getId();
   // Starts at 0 so that the failure text prints a defined number even if the call sets no code.
   uint32_t rcc = 0;
   if (!scope.target->deleteDCObject(dciId, true, userId, &rcc, nullptr))
   {
      char text[128];
      snprintf(text, sizeof(text), "Failed to delete metric with ID %u (error code %u)", dciId, rcc);
      return Refusal(text);
   }
   // The deletion is answered as done only once its rows are gone.
   if (!SaveObjectWithRelativesNow(scope.target))
      return Refusal(FormatWithId("Metric with ID %u deleted, but the database refused to store the deletion", dciId));
   return FormatWithId("Metric with ID %u deleted successfully", dciId);
}
