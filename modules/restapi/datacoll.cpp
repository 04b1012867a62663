// Collected data of one object: the request opening the object-scoped
// handlers share, the last values of all items, the performance view, the
// metric catalogues and a one-off read of a metric from its source.
#include "datacoll.h"
#include "object-reads.h"

#include <ovcore-nodes-metric-catalogue.h>
#include <ovcore-datacoll-item.h>
#include <ovcore-datacoll-target.h>
#include <ovcore-dc-services-origins.h>
#include <ovcore-objects-access-rights.h>
#include <ovcore-objects-lookup.h>

#include <ovjson.h>
#include <ovrcc.h>
#include <ovtext.h>
#include <ovunicode-string.h>

#include <string>

namespace
{
// Metric names are read into and passed as texts of this many characters.
constexpr size_t METRIC_TEXT_SIZE = 256;

// The first step of the opening, kept apart from the rest so that H_DataCollectionQueryMetric can
// check its query parameters in between. As in the other opening helpers, 0 means carry on and any
// other value is the HTTP status to return.
int ObjectIdOrBadRequest(Context *context, uint32_t *objectId)
{
   *objectId = context->getPlaceholderValueAsUInt32(L"object-id", 0);
   return (*objectId == 0) ? 400 : 0;
}

// Steps 2 to 4 of the opening, once the identifier is known.
int OpenIdentifiedObject(Context *context, uint32_t objectId, bool requireTarget, std::shared_ptr<NetObj> *object)
{
   // Filled in by FindReadableObject and read only when no object came back.
   int status;
   *object = FindReadableObject(context, objectId, &status);
   if (*object == nullptr)
      return status;
   // The type is tested after the object was found readable, so a user without access does not
   // learn from this answer what kind of object it is.
   if (requireTarget && !(*object)->isDataCollectionTarget())
   {
      context->setErrorResponse("Object is not data collection target");
      return 400;
   }
   return 0;
}

// The cast is unchecked, so it is valid only for an object opened with requireTarget set to true,
// as the callers here do.
DataCollectionTarget &AsTarget(const std::shared_ptr<NetObj> &object)
{
   return static_cast<DataCollectionTarget &>(*object);
}

// Shared by the agent and driver catalogues, which differ only in origin. The object is opened
// without requireTarget, so one that is no collection target still gets as far as
// GetAvailableMetricsAsJson; a null from there is answered with 400.
int AvailableMetrics(Context *context, int origin)
{
   std::shared_ptr<NetObj> object;
   int status = OpenDataCollectionObject(context, false, &object);
   if (status != 0)
      return status;
   json_t *metrics = GetAvailableMetricsAsJson(*object, origin);
   if (metrics == nullptr)
   {
      context->setErrorResponse("Object does not provide metric lists");
      return 400;
   }
   return AnswerWithDocument(context, metrics, 200);
}

// Turns the result code of a metric read into the HTTP answer. value is used only on success. A
// source that cannot be reached gives 503, a metric or instance that does not exist gives 404, and
// codes not listed fall to 502.
int MetricReadStatus(Context *context, uint32_t rcc, const wchar_t *value)
{
   switch (rcc)
   {
   case RCC_SUCCESS:
   {
      json_t *response = json_object();
      json_object_set_new(response, "value", json_string_w(value));
      return AnswerWithDocument(context, response, 200);
   }
   case RCC_ACCESS_DENIED:
      return 403;
   case RCC_COMM_FAILURE:
      context->setErrorResponse("Cannot communicate with data source");
      return 503;
   case RCC_INCOMPATIBLE_OPERATION:
      context->setErrorResponse("Origin is not supported for this object");
      return 400;
   case RCC_NOT_SUPPORTED:
      context->setErrorResponse("Metric is not supported");
      return 404;
   case RCC_NO_SUCH_INSTANCE:
      context->setErrorResponse("No such instance");
      return 404;
   default:
      context->setErrorResponse("Cannot read metric value from data source");
      return 502;
   }
}
} // namespace

// Runs both halves of the opening in a row. A zero identifier ends it before any lookup, and
// object is then left untouched.
int OpenDataCollectionObject(Context *context, bool requireTarget, std::shared_ptr<NetObj> *object)
{
   uint32_t objectId;
   int status = ObjectIdOrBadRequest(context, &objectId);
   return (status != 0) ? status : OpenIdentifiedObject(context, objectId, requireTarget, object);
}

// The cast to DataCollectionTarget is unchecked, so callers must have opened the object with
// requireTarget. The type is compared last, once the item is known to exist for this user: an
// unknown identifier gives 404, an item of another type 400.
int FindRequestedDci(Context *context, NetObj &object, int type, const char *wrongType, std::shared_ptr<DCObject> *dci)
{
   uint32_t dciId = context->getPlaceholderValueAsUInt32(L"dci-id", 0);
   if (dciId == 0)
      return 400;
   *dci = static_cast<DataCollectionTarget &>(object).getDCObjectById(dciId, context->getUserId(), true);
   if (*dci == nullptr)
   {
      context->setErrorResponse("Invalid DCI ID");
      return 404;
   }
   if ((*dci)->getType() != type)
   {
      context->setErrorResponse(wrongType);
      return 400;
   }
   return 0;
}

uint32_t JsonIdentifier(json_t *value)
{
   if (!json_is_integer(value))
      return 0;
   json_int_t id = json_integer_value(value);
   // The range is tested on the 64-bit value before narrowing. Without that, 4294967297 would be
   // cut to 1 and name a different object; here it gives 0, as do -1 and 4294967296.
   return ((id >= 1) && (id <= UINT32_MAX)) ? static_cast<uint32_t>(id) : 0;
}


int H_DataCollectionCurrentValues(Context *context)
{
   std::shared_ptr<NetObj> object;
   int status = OpenDataCollectionObject(context, true, &object);
   if (status != 0)
      return status;
   // Sized for about 16 items: 512 * 16 = 8192 bytes.
   JsonTextWriter out(LAST_VALUE_BYTES * 16);
   out.beginObject().name("objectId").integer(object->getId()).name("objectName").text(object->getName());
   out.name("values").beginArray();
   // Writes its elements straight into the array opened just above, so the call has to stay
   // between beginArray and endArray.
   AsTarget(object).writeDataCollectionSummary(out, false, false, false, context->getUserId());
   out.endArray().endObject();
   return AnswerWithText(context, out, 200);
}

int H_DataCollectionPerformanceView(Context *context)
{
   std::shared_ptr<NetObj> object;
   int status = OpenDataCollectionObject(context, true, &object);
   if (status != 0)
      return status;
   json_t *dcis = json_array();
   AsTarget(object).getPerfTabDCIList(dcis, context->getUserId());
   json_t *response = json_object();
   // The response takes over the reference to dcis, so the array must not be released separately.
   json_object_set_new(response, "dcis", dcis);
   return AnswerWithDocument(context, response, 200);
}

int H_DataCollectionAvailableAgentMetrics(Context *context)
{
   return AvailableMetrics(context, DCI_ORIGIN_AGENT);
}

int H_DataCollectionAvailableDriverMetrics(Context *context)
{
   return AvailableMetrics(context, DCI_ORIGIN_DEVICE_DRIVER);
}

// The query parameters are checked before the object is looked up, so a bad
// origin is told apart from a missing object.
int H_DataCollectionQueryMetric(Context *context)
{
   uint32_t objectId;
   int status = ObjectIdOrBadRequest(context, &objectId);
   if (status != 0)
      return status;
   const char *originName = context->getQueryParameter("origin");
   const char *metricName = context->getQueryParameter("name");
   // An empty value counts as missing, so "origin=&name=x" is refused here and does not reach the
   // origin lookup.
   if ((originName == nullptr) || (*originName == 0) || (metricName == nullptr) || (*metricName == 0))
   {
      context->setErrorResponse("Both origin and name query parameters are required");
      return 400;
   }
   // -1 is the fallback for a name that is not in g_dciOriginNames, which is how an unknown origin
   // is told from a known one.
   int origin = CodeFromText(UTF8ToWide(originName).c_str(), g_dciOriginNames, -1);
   if (origin == -1)
   {
      context->setErrorResponse("Invalid origin");
      return 400;
   }

   std::shared_ptr<NetObj> object;
   // requireTarget is true because AsTarget below casts without a check.
   status = OpenIdentifiedObject(context, objectId, true, &object);
   if (status != 0)
      return status;
   std::wstring name = UTF8ToWide(metricName);
   // Cuts the name so that it fits METRIC_TEXT_SIZE with its terminator: a name of 300 characters
   // keeps its first 255. Longer names are shortened, not refused.
   if (name.size() >= METRIC_TEXT_SIZE)
      name.resize(METRIC_TEXT_SIZE - 1);
   wchar_t value[METRIC_TEXT_SIZE] = L"";
   // The read is made with the user's ID, and a denial comes back as a result code, which
   // MetricReadStatus answers with 403.
   uint32_t rcc = AsTarget(object).getMetricForClient(origin, context->getUserId(), name.c_str(), value, METRIC_TEXT_SIZE);
   return MetricReadStatus(context, rcc, value);
}
