// A traffic observer as creation makes it, whose metrics and tables no connector supplies yet.
#include "ovcore-business-trafficobserver.h"

#include <ovjson.h>
#include <ovtext.h>

TrafficObserver::TrafficObserver(const wchar_t *observerName, json_t *request)
    : DataCollectionTarget(observerName, 0), m_connectorName(json_object_get_text(request, "connectorName")),
      m_credentials(json_document_text(json_object_get(request, "credentials"))),
      m_syncConfig(json_document_text(json_object_get(request, "syncConfig"))),
      m_zoneUIN(static_cast<int32_t>(json_object_get_integer_or(request, "zoneUIN", 0))),
      m_linkedNodeId(static_cast<uint32_t>(json_object_get_integer_or(request, "linkedNodeId", 0))),
      m_removalPolicy(static_cast<int32_t>(json_object_get_integer_or(request, "removalPolicy", 0))),
      m_gracePeriod(static_cast<uint32_t>(json_object_get_integer_or(request, "gracePeriod", 30)))
{
}

DataCollectionError TrafficObserver::getMetricFromConnector(const wchar_t *, wchar_t *, size_t)
{
   return DCE_NOT_SUPPORTED;
}
