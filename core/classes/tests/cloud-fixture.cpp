// The cloud tests' helpers: the stub connector modules loaded and registered once, their
// script functions, discovered records and their sibling chains, and domains built from JSON.
#include "cloud-fixture.h"

#include "log-capture.h"
#include "lookup-tree.h"

#include <ovcore-classes.h>

#include <jansson.h>

#include <cstring>

// Connects the tests to the stub connector and turns short literals into the records and domains
// they need. CloudConnector() is the entry point: it loads the modules, has the server register
// them once and hands out the functions that script the stub. The captured log of that
// registration stays here for the whole process, so it is empty until the first call. The builders
// return plain descriptor trees owned by the caller, while domains go into the object store.
static std::vector<std::wstring> s_registrationLog;

const std::vector<std::wstring> &CloudRegistrationLog()
{
   return s_registrationLog;
}

CloudConnectorScript &CloudConnector()
{
   static const OVMODULE *failing = nullptr;
   static const OVMODULE *loaded = nullptr;
   static bool registered = false;
   // Both modules must be in the server's list before InitCloudConnectors runs. Loading is
   // repeated on each call because a store reset empties that list, whereas registration happens
   // once. The L prefix widens the path macro by literal concatenation.
   LoadTestModule(failing, L"" CLOUD_FAILING_MODULE, L"CLOUDFAIL");
   const OVMODULE &module = LoadTestModule(loaded, L"" CLOUD_TEST_MODULE, L"CLOUDTEST");
   if (!registered)
   {
      LogCapture log;
      InitCloudConnectors();
      // Copied while the capture is alive, since it ends with this block.
      s_registrationLog = log.messages();
      registered = true;
   }
   static CloudConnectorScript script{
       TestModuleFunction<decltype(CloudConnectorScript::setDiscovery)>(module, "CloudTestSetDiscovery"),
       TestModuleFunction<decltype(CloudConnectorScript::setState)>(module, "CloudTestSetState"),
       TestModuleFunction<decltype(CloudConnectorScript::setMetric)>(module, "CloudTestSetMetric"),
       TestModuleFunction<decltype(CloudConnectorScript::lastCredentials)>(module, "CloudTestLastCredentials")};
   return script;
}

std::string CloudConnectorScript::lastCredentialsText() const
{
   // The buffer is read as a C string, so the stub has to terminate it, also when it received no
   // credentials.
   char text[1024];
   lastCredentials(text, sizeof(text));
   return text;
}

ResourceDescriptor *TestDescriptor(const char *cloudId, const char *name, int16_t state, const char *providerState,
                                   const std::vector<std::string> &tags, const char *host)
{
   auto descriptor = new ResourceDescriptor();
   // At most size minus one characters are copied, so longer texts are cut and the last byte keeps
   // its initial value.
   strncpy(descriptor->cloudId, cloudId, sizeof(descriptor->cloudId) - 1);
   strncpy(descriptor->name, name, sizeof(descriptor->name) - 1);
   strncpy(descriptor->type, "docker.container", sizeof(descriptor->type) - 1);
   strncpy(descriptor->region, "local", sizeof(descriptor->region) - 1);
   descriptor->state = state;
   strncpy(descriptor->providerState, providerState, sizeof(descriptor->providerState) - 1);
   strncpy(descriptor->host, host, sizeof(descriptor->host) - 1);
   if (!tags.empty())
   {
      descriptor->tags = new StringMap();
      for (const std::string &tag : tags)
      {
         size_t separator = tag.find('=');
         // Splits at the first "=": "tier=front" gives 4, hence "tier" and "front", and "a=b=c"
         // keeps "b=c" as value. Without "=", npos + 1 wraps to 0 and the whole text becomes both
         // key and value.
         descriptor->tags->set(String(tag.substr(0, separator).c_str()), String(tag.substr(separator + 1).c_str()));
      }
   }
   return descriptor;
}

ResourceDescriptor *Siblings(std::vector<ResourceDescriptor *> descriptors)
{
   // Adding on the left keeps an empty vector from wrapping size() - 1 to a huge bound.
   for (size_t i = 0; i + 1 < descriptors.size(); i++)
      descriptors[i]->next = descriptors[i + 1];
   return descriptors.empty() ? nullptr : descriptors[0];
}

std::shared_ptr<CloudDomain> TestCloudDomain(const char *request)
{
   json_error_t error;
   json_t *json = json_loads(request, 0, &error);
   // ASSERT cannot be used in a function that returns a value.
   EXPECT_NE(json, nullptr) << request;
   auto domain = Insert(std::make_shared<CloudDomain>(L"docker", json));
   json_decref(json);
   return domain;
}

std::shared_ptr<Resource> ChildResource(const NetObj &parent, const wchar_t *cloudId)
{
   std::unique_ptr<SharedObjectArray<NetObj>> children(parent.getChildren(OBJECT_RESOURCE));
   for (const std::shared_ptr<NetObj> &child : *children)
   {
      // The cast needs no check because getChildren was asked for resources alone.
      auto resource = std::static_pointer_cast<Resource>(child);
      if (wcscmp(resource->getCloudResourceId().cstr(), cloudId) == 0)
         return resource;
   }
   return nullptr;
}
