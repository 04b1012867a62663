// The listener environment of the object request tests.
#include "object-session-fixture.h"

void ObjectSessionEnvironment::SetUp()
{
   signal(SIGPIPE, SIG_IGN);
   if (g_serverKey == nullptr)
      g_serverKey = RSAGenerateKey(2048);
   // A session ends only after its key exchange's time-out has run, even
   // when the exchange completed; the program's end waits for the last.
   // Until then it holds its identifier, so the cap leaves room for the
   // sessions of all the tests that run within one time-out.
   g_clientKeyExchangeTimeout = 3000;
   m_listener = StartTestClientListener(128);
}

void ObjectSessionEnvironment::TearDown()
{
   InitiateProcessShutdown();
   ThreadJoin(m_listener);
}

static testing::Environment *const s_environment = testing::AddGlobalTestEnvironment(new ObjectSessionEnvironment());
