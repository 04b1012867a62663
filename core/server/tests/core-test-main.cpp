// The main of every test program on the server core: before any test runs,
// the folders' hooks connect and the object classes register as the
// server's start-up connects and registers them, so a test sees the
// folders' behaviour without knowing which folder owns it.
#include <ovcore-server-folder-connections.h>

#include <gtest/gtest.h>

namespace
{
class FolderConnectionsEnvironment : public testing::Environment
{
public:
   void SetUp() override { ConnectServerFolders(); }
};
}

int main(int argc, char **argv)
{
   testing::InitGoogleTest(&argc, argv);
   testing::AddGlobalTestEnvironment(new FolderConnectionsEnvironment);
   return RUN_ALL_TESTS();
}
