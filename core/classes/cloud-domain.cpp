// A cloud domain: its connector, credentials (parsed once, never logged), discovery filter,
// removal policy and grace period, as clients and the web API create, change and see them.
#include "ovcore-classes-clouddomain.h"

#include <ovcp-fields.h>
#include <ovcp.h>
#include <ovjson.h>
#include <ovlog.h>
#include <ovthread.h>

#include <jansson.h>

static const wchar_t *const CLOUD_DOMAIN_LIFECYCLE_TAG = L"obj.lifecycle";
static const wchar_t *const CLOUD_TAG = L"cloud";
static constexpr uint32_t CLOUD_DOMAIN_POLL_TYPES = POLL_TYPE_STATUS | POLL_TYPE_CONFIGURATION;

// An absent field reads as empty text.
static std::string Utf8Field(const OVCPMessage &msg, uint32_t fieldId)
{
   char *text = msg.getFieldAsUtf8String(fieldId);
   std::string result = (text != nullptr) ? text : "";
   MemFree(text);
   return result;
}

CloudDomain::CloudDomain() : DataCollectionTarget(CLOUD_DOMAIN_POLL_TYPES)
{
   m_status = STATUS_NORMAL;
}

CloudDomain::CloudDomain(const wchar_t *domainName, const OVCPMessage &request)
    : DataCollectionTarget(domainName, CLOUD_DOMAIN_POLL_TYPES), m_connectorName(ReadSharedString(request, VID_CONNECTOR_NAME)),
      m_credentials(Utf8Field(request, VID_CONNECTOR_CREDENTIALS)), m_discoveryFilter(ReadSharedString(request, VID_DISCOVERY_FILTER)),
      m_removalPolicy(request.getFieldAsInt16(VID_REMOVAL_POLICY)), m_gracePeriod(request.getFieldAsUInt32(VID_GRACE_PERIOD))
{
   parseCredentials();
   m_runtimeFlags |= ODF_NEW_OBJECT;
   m_status = STATUS_NORMAL;
}

CloudDomain::CloudDomain(const wchar_t *domainName, json_t *request)
    : DataCollectionTarget(domainName, CLOUD_DOMAIN_POLL_TYPES), m_connectorName(json_object_get_text(request, "connectorName")),
      m_credentials(json_document_text(json_object_get(request, "credentials"))),
      m_discoveryFilter(json_object_get_text(request, "discoveryFilter")),
      m_removalPolicy(static_cast<int16_t>(json_object_get_integer_or(request, "removalPolicy", 0))),
      m_gracePeriod(static_cast<uint32_t>(json_object_get_integer_or(request, "gracePeriod", 30)))
{
   parseCredentials();
   m_runtimeFlags |= ODF_NEW_OBJECT;
   m_status = STATUS_NORMAL;
}

CloudDomain::~CloudDomain()
{
   json_decref(m_parsedCredentials);
}

void CloudDomain::parseCredentials()
{
   json_decref(m_parsedCredentials);
   m_parsedCredentials = nullptr;
   if (m_credentials.empty())
      return;
   json_error_t error;
   m_parsedCredentials = json_loads(m_credentials.c_str(), 0, &error);
   // The parser's message may quote the text it failed on: the secret.
   if (m_parsedCredentials == nullptr)
      ovlog_write_tag(OVLOG_WARNING, CLOUD_TAG, L"CloudDomain(%ls [%u]): failed to parse credentials JSON on line %d, column %d", name, id,
                      error.line, error.column);
}

void CloudDomain::prepareForDeletion()
{
   ovlog_debug_tag(CLOUD_DOMAIN_LIFECYCLE_TAG, 4, L"CloudDomain::prepareForDeletion(%ls [%u]): waiting for outstanding polls to finish",
                   name, id);
   while (statusPollState().isPendingElsewhere() || configurationPollState().isPendingElsewhere())
      ThreadSleepMs(100);
   ovlog_debug_tag(CLOUD_DOMAIN_LIFECYCLE_TAG, 4, L"CloudDomain::prepareForDeletion(%ls [%u]): no outstanding polls left", name, id);
   DataCollectionTarget::prepareForDeletion();
}

void CloudDomain::fillMessageLocked(OVCPMessage *msg, uint32_t userId)
{
   DataCollectionTarget::fillMessageLocked(msg, userId);
   msg->setField(VID_CONNECTOR_NAME, m_connectorName.cstr());
   msg->setField(VID_CONNECTOR_CREDENTIALS, static_cast<int16_t>(m_credentials.empty() ? 0 : 1));
   msg->setField(VID_DISCOVERY_FILTER, m_discoveryFilter.cstr());
   msg->setField(VID_REMOVAL_POLICY, m_removalPolicy);
   msg->setField(VID_GRACE_PERIOD, static_cast<int32_t>(m_gracePeriod));
   msg->setField(VID_LAST_DISCOVERY_STATUS, m_lastDiscoveryStatus);
   msg->setField(VID_LAST_DISCOVERY_TIME, static_cast<int32_t>(m_lastDiscoveryTime));
   msg->setFieldFromUtf8String(VID_LAST_DISCOVERY_MESSAGE, m_lastDiscoveryMessage.c_str());
}

uint32_t CloudDomain::modifyFromMessageInternal(const OVCPMessage &msg, ClientSession *session)
{
   if (msg.isFieldExist(VID_CONNECTOR_NAME))
      m_connectorName = ReadSharedString(msg, VID_CONNECTOR_NAME);
   if (msg.isFieldExist(VID_CONNECTOR_CREDENTIALS))
   {
      m_credentials = Utf8Field(msg, VID_CONNECTOR_CREDENTIALS);
      parseCredentials();
   }
   if (msg.isFieldExist(VID_DISCOVERY_FILTER))
      m_discoveryFilter = ReadSharedString(msg, VID_DISCOVERY_FILTER);
   if (msg.isFieldExist(VID_REMOVAL_POLICY))
      m_removalPolicy = msg.getFieldAsInt16(VID_REMOVAL_POLICY);
   if (msg.isFieldExist(VID_GRACE_PERIOD))
      m_gracePeriod = msg.getFieldAsUInt32(VID_GRACE_PERIOD);
   return DataCollectionTarget::modifyFromMessageInternal(msg, session);
}

json_t *CloudDomain::toJson(uint32_t flags)
{
   json_t *json = DataCollectionTarget::toJson(flags);
   LockGuard guard(m_mutex);
   json_object_set_new(json, "connectorName", json_string_w(m_connectorName.cstr()));
   json_object_set_new(json, "removalPolicy", json_integer(m_removalPolicy));
   json_object_set_new(json, "gracePeriod", json_integer(m_gracePeriod));
   json_object_set_new(json, "lastDiscoveryStatus", json_integer(m_lastDiscoveryStatus));
   json_object_set_new(json, "lastDiscoveryTime", json_integer(static_cast<json_int_t>(m_lastDiscoveryTime)));
   json_object_set_new(json, "lastDiscoveryMessage", json_string(m_lastDiscoveryMessage.c_str()));
   return json;
}

SharedString CloudDomain::getConnectorName() const
{
   LockGuard guard(m_mutex);
   return m_connectorName;
}

json_t *CloudDomain::copyCredentials() const
{
   LockGuard guard(m_mutex);
   return (m_parsedCredentials != nullptr) ? json_deep_copy(m_parsedCredentials) : nullptr;
}

bool CloudDomain::hasCredentials() const
{
   LockGuard guard(m_mutex);
   return !m_credentials.empty();
}

int16_t CloudDomain::getRemovalPolicy() const
{
   LockGuard guard(m_mutex);
   return m_removalPolicy;
}

uint32_t CloudDomain::getGracePeriod() const
{
   LockGuard guard(m_mutex);
   return m_gracePeriod;
}

int16_t CloudDomain::getLastDiscoveryStatus() const
{
   LockGuard guard(m_mutex);
   return m_lastDiscoveryStatus;
}

time_t CloudDomain::getLastDiscoveryTime() const
{
   LockGuard guard(m_mutex);
   return m_lastDiscoveryTime;
}

std::string CloudDomain::getLastDiscoveryMessage() const
{
   LockGuard guard(m_mutex);
   return m_lastDiscoveryMessage;
}
