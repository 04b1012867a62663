// The main of every test program on the server core: before any test runs,
// the object classes register as the server's start-up registers them, so a
// test sees the classes' behaviour without knowing which folder owns it.
#include <ovcore-server-object-classes.h>

#include <gtest/gtest.h>

namespace
{
class ObjectClassesEnvironment : public testing::Environment
{
public:
   void SetUp() override { RegisterAllObjectClasses(); }
};
}

int main(int argc, char **argv)
{
   testing::InitGoogleTest(&argc, argv);
   testing::AddGlobalTestEnvironment(new ObjectClassesEnvironment);
   return RUN_ALL_TESTS();
}
