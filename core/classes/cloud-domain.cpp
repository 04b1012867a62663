#include "ovcore-classes-clouddomain.h"

#include <ovjson.h>
#include <ovtext.h>

CloudDomain::CloudDomain(const wchar_t *domainName, json_t *request)
    : DataCollectionTarget(domainName, POLL_TYPE_STATUS | POLL_TYPE_CONFIGURATION),
      m_connectorName(json_object_get_text(request, "connectorName")),
      m_credentials(json_document_text(json_object_get(request, "credentials"))),
      m_discoveryFilter(json_object_get_text(request, "discoveryFilter")),
      m_removalPolicy(static_cast<int32_t>(json_object_get_integer_or(request, "removalPolicy", 0))),
      m_gracePeriod(static_cast<uint32_t>(json_object_get_integer_or(request, "gracePeriod", 30)))
{
   m_status = STATUS_NORMAL;
}
