// The built docker.ovm loaded as the server loads it, and a cloud domain on
// it polled by the core against a stand-in engine on a Unix socket: the
// configuration poll makes the resources, their metrics and states come
// through the core's readers.
#include "core-db-environment.h"
#include "lookup-tree.h"
#include "python-peer.h"

#include <ovcore-classes-cloud-connector.h>
#include <ovcore-classes-clouddomain.h>
#include <ovcore-classes-resource.h>
#include <ovcore-classes.h>
#include <ovcore-kernel-config.h>
#include <ovcore-kernel-module-metadata.h>
#include <ovcore-kernel-modules.h>
#include <ovcore-objects-poller-info.h>
#include <ovcore-objects.h>
#include <ovcore-sessions.h>
#include <ovsrvflags.h>
#include <ovunicode-string.h>

#include <gtest/gtest.h>
#include <jansson.h>

#include <cstdlib>
#include <dlfcn.h>
#include <map>
#include <memory>

namespace
{
class PollLines : public ClientSession
{
 public:
   uint32_t getUserId() const override { return 0; }
   void sendPollerMsg(uint32_t, const wchar_t *text) override { lines += text; }
   std::wstring lines;
};
} // namespace

TEST(DockerDomain, PollsOfTheCoreReachTheEngineThroughTheLoadedModule)
{
   SetServerFlag(AF_SINGLE_TABLE_PERF_DATA);
   g_moduleLoadList.clear();
   g_moduleLoadList.add(L"" DOCKER_MODULE);
   ASSERT_TRUE(LoadServerModules());
   void *library = dlopen(DOCKER_MODULE, RTLD_NOW | RTLD_NOLOAD);
   ASSERT_NE(library, nullptr);
   auto metadata = static_cast<const OVM_METADATA *>(dlsym(library, "OVM_metadata"));
   ASSERT_NE(metadata, nullptr);
   EXPECT_STREQ(metadata->name, "DOCKER");
   EXPECT_STREQ(metadata->vendor, "Tovik");
   dlclose(library);
   InitCloudConnectors();
   ASSERT_NE(FindCloudConnector(L"DOCKER"), nullptr);

   char folder[] = "/tmp/orvane-docker-domain-XXXXXX";
   PythonPeer engine(DOCKER_PEER_SCRIPT, {"unix", "1.47", mkdtemp(folder)});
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
      auto resource = std::static_pointer_cast<Resource>(child);
      byId[WideToUTF8(resource->getCloudResourceId().cstr())] = resource;
   }
   ASSERT_EQ(byId.size(), 5u) << WideToUTF8(session.lines.c_str());
   EXPECT_EQ(byId["c2def"]->getResourceType(), "docker.container");
   EXPECT_EQ(byId["c2def"]->getState(), RESOURCE_STATE_INACTIVE);
   EXPECT_EQ(byId["c2def"]->getProviderState(), "exited");
   EXPECT_EQ(byId["n2"]->getProviderState(), "overlay");

   wchar_t value[256];
   ASSERT_EQ(byId["c1abc"]->getMetricFromCloudConnector(L"memory_percent", value, 256), DCE_SUCCESS);
   EXPECT_STREQ(value, L"25.00");
   EXPECT_EQ(byId["c1abc"]->getMetricFromCloudConnector(L"uptime", value, 256), DCE_NOT_SUPPORTED);

   domain->deleteObject();
   ResetObjectStore();
}
