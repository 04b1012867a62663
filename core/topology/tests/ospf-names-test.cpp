// The names of OSPF-MIB neighbour states, interface states and interface
// types, with "UNKNOWN" for codes the MIB leaves unnamed or does not have.
#include <ovcore-topology-ospf.h>

#include <gtest/gtest.h>

TEST(OspfNames, FollowTheMibCodes)
{
   struct Case
   {
      int code;
      const wchar_t *neighborState;
      const wchar_t *interfaceState;
      const wchar_t *interfaceType;
   };
   const Case cases[] = {
       {0, L"UNKNOWN", L"UNKNOWN", L"UNKNOWN"}, {1, L"DOWN", L"DOWN", L"BROADCAST"},     {3, L"INIT", L"WAITING", L"PT-TO-PT"},
       {4, L"2WAY", L"PT-TO-PT", L"UNKNOWN"},   {5, L"EXCHSTART", L"DR", L"PT-TO-MP"},   {7, L"LOADING", L"ODR", L"UNKNOWN"},
       {8, L"FULL", L"UNKNOWN", L"UNKNOWN"},    {9, L"UNKNOWN", L"UNKNOWN", L"UNKNOWN"},
   };
   for (const Case &c : cases)
   {
      EXPECT_STREQ(OSPFNeighborStateToText(c.code), c.neighborState) << c.code;
      EXPECT_STREQ(OSPFInterfaceStateToText(c.code), c.interfaceState) << c.code;
      EXPECT_STREQ(OSPFInterfaceTypeToText(c.code), c.interfaceType) << c.code;
   }
}
