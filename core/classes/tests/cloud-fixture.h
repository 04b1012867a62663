// What the cloud domain and resource tests share: the stub connector
// modules CLOUDFAIL and CLOUDTEST loaded once and registered by the
// server's own start-up step, the stub's script, and builders of
// discovered records.
#pragma once

#include "classes-test-fixture.h"

#include <ovcore-classes-cloud-connector.h>
#include <ovcore-classes-clouddomain.h>
#include <ovcore-classes-resource.h>

#include <memory>
#include <string>
#include <vector>

struct CloudConnectorScript
{
   void (*setDiscovery)(const ResourceDescriptor *tree);
   void (*setState)(const char *cloudId, int16_t state, const char *providerState);
   void (*setMetric)(const wchar_t *key, const wchar_t *value);
   void (*lastCredentials)(char *buffer, size_t size);

   std::string lastCredentialsText() const;
};

// Loads both modules and registers their connectors on first use; the
// script starts empty (discovery gives no results).
CloudConnectorScript &CloudConnector();
// The log lines of that registration.
const std::vector<std::wstring> &CloudRegistrationLog();

// A record of discovery, new for the caller; tags are "key=value" pairs.
ResourceDescriptor *TestDescriptor(const char *cloudId, const char *name, int16_t state, const char *providerState,
                                   const std::vector<std::string> &tags = {}, const char *host = "");
// The descriptors chained as siblings, the first returned.
ResourceDescriptor *Siblings(std::vector<ResourceDescriptor *> descriptors);

// A domain on the stub connector, inserted as the store inserts new objects.
std::shared_ptr<CloudDomain> TestCloudDomain(const char *request);
// The direct resource children of the object, by cloud ID.
std::shared_ptr<Resource> ChildResource(const NetObj &parent, const wchar_t *cloudId);
