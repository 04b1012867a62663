// The fixture of the pair's tests: a pair (ha-pair.h) on the PostgreSQL test
// server that ctest started, A active and B its connected standby before
// each test.
#pragma once

#include "ha-pair.h"

#include <db-test-backend.h>

#include <gtest/gtest.h>

#include <memory>

class HAPairFixture : public testing::Test
{
 protected:
   TestFolder m_folder;
   std::unique_ptr<HAPair> m_pair;

   virtual HALeaseTimingSettings timing() const { return HA_FAST_TIMING; }

   void SetUp() override
   {
      auto facts = PostgresFacts();
      ASSERT_FALSE(facts["ORVANE_TEST_PG_USER"].empty()) << "no PostgreSQL test server (run through ctest)";
      m_pair = std::make_unique<HAPair>(m_folder, HAPairDatabase{facts["ORVANE_TEST_PG_HOST"], facts["ORVANE_TEST_PG_PORT"],
                                                                 facts["ORVANE_TEST_PG_USER"], facts["ORVANE_TEST_PG_DATABASE"]},
                                        timing());
      ASSERT_EQ(m_pair->prepare(), "");
      ASSERT_EQ(m_pair->startBoth(), "");
   }

   void TearDown() override { m_pair.reset(); }
};
