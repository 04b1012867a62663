// The built docker.ovm loaded as the server loads it, and a cloud domain on
// it polled by the core against a stand-in engine on a Unix socket: the
// configuration poll makes the resources, their metrics and states come
// through the core's readers.
#include "core-db-environment.h"
#include "lookup-tree.h"
#include "module-loading.h"
#include "python-peer.h"
#include "temp-folder.h"

#include <ovcore-classes-cloud-connector.h>
#include <ovcore-classes-clouddomain.h>
#include <ovcore-classes-resource.h>
#include <ovcore-classes.h>
#include <ovcore-objects-poller-info.h>
#include <ovcore-objects.h>
#include <ovsrvflags.h>
#include <ovunicode-string.h>

#include <gtest/gtest.h>
#include <jansson.h>

#include <cstdlib>
#include <map>
#include <memory>

// Drives the module through the core instead of calling its table. The module is loaded and its
// connector found, a domain is inserted with the engine's socket as endpoint, and one
// configuration poll turns discovery into child resources. The test then reads state and metrics
// from those resources, and finally removes the domain and resets the object store.
TEST(DockerDomain, PollsOfTheCoreReachTheEngineThroughTheLoadedModule)
{
   SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
   LoadBuiltModule(DOCKER_MODULE, "DOCKER");
   InitCloudConnectors();
   ASSERT_NE(FindCloudConnector(L"DOCKER"), nullptr);

   TempFolder folder("orvane-docker-domain");
   PythonPeer engine(DOCKER_PEER_SCRIPT, {"unix", "1.47", folder.path()});
   ASSERT_TRUE(engine.started());
   InitObjects();
   std::string endpoint = "unix://" + engine.text("socket");
   json_t *request = json_pack("{s:s, s:{s:s}}", "connectorName", "DOCKER", "credentials", "endpoint", endpoint.c_str());
   auto domain = Insert(std::make_shared<CloudDomain>(L"engine", request));
   json_decref(request);

   PollLines session;
   domain->markConfigurationPollPending();
   PollerInfo poller(PollType::CONFIGURATION, domain);
   domain->configurationPoll(&poller, &session, 1);
   std::unique_ptr<SharedObjectArray<NetObj>> children(domain->getChildren(OBJECT_RESOURCE));
   std::map<std::string, std::shared_ptr<Resource>> byId;
   for (const std::shared_ptr<NetObj> &child : *children)
   {
      // The cast is unchecked and relies on getChildren having filtered by OBJECT_RESOURCE.
      auto resource = std::static_pointer_cast<Resource>(child);
      byId[WideToUTF8(resource->getCloudResourceId().cstr())] = resource;
   }
   // Two containers, two networks and a volume. A fatal check, because operator[] below would
   // insert a null pointer for a missing id and the next call would dereference it.
   ASSERT_EQ(byId.size(), 5u) << session.text();
   EXPECT_EQ(byId["c2def"]->getResourceType(), "docker.container");
   EXPECT_EQ(byId["c2def"]->getState(), RESOURCE_STATE_INACTIVE);
   EXPECT_EQ(byId["c2def"]->getProviderState(), "exited");
   // The text that discovery reported, not the "active" that DockerGetResourceState writes for a
   // network.
   EXPECT_EQ(byId["n2"]->getProviderState(), "overlay");

   wchar_t value[256];
   ASSERT_EQ(byId["c1abc"]->getMetricFromCloudConnector(L"memory_percent", value, 256), DCE_SUCCESS);
   EXPECT_STREQ(value, L"25.00");
   EXPECT_EQ(byId["c1abc"]->getMetricFromCloudConnector(L"uptime", value, 256), DCE_NOT_SUPPORTED);

   domain->deleteObject();
   ResetObjectStore();
}
