// The listener environment of the object request tests.
#include "object-session-fixture.h"

void ObjectSessionEnvironment::SetUp()
{
   signal(SIGPIPE, SIG_IGN);
   if (g_serverKey == nullptr)
      g_serverKey = RSAGenerateKey(2048);
   m_listener = StartTestClientListener(32);
}

void ObjectSessionEnvironment::TearDown()
{
   InitiateProcessShutdown();
   ThreadJoin(m_listener);
}

static testing::Environment *const s_environment = testing::AddGlobalTestEnvironment(new ObjectSessionEnvironment());
