// Locations: coordinates as degree texts, which values are valid, what a location keeps, the
// same place within the larger accuracy, and points inside or outside an area.
#include <gtest/gtest.h>
#include "ovgeolocation.h"
#include <ovarray.h>
#include <cmath>

TEST(GeoLocation, CoordinateTexts)
{
   // The fraction is split by 60 twice: 48.856667 leaves 0.856667 * 60 = 51.40002 minutes, and
   // 0.40002 * 60 gives 24.001 seconds. The sign only selects the letter, with zero counted as N
   // and E. Values outside the range, infinite or not a number are printed as plain numbers
   // without a letter.
   struct Case
   {
      double latitude, longitude;
      const wchar_t *latitudeText, *longitudeText;
   } cases[] = {
       {48.856667, 2.351667, L"N 48\u00B0 51' 24.001\"", L"E 2\u00B0 21' 6.001\""},
       {-33.8675, -151.207, L"S 33\u00B0 52' 3.000\"", L"W 151\u00B0 12' 25.200\""},
       {0, 0, L"N 0\u00B0 0' 0.000\"", L"E 0\u00B0 0' 0.000\""},
       {90, -180, L"N 90\u00B0 0' 0.000\"", L"W 180\u00B0 0' 0.000\""},
       // Just under a whole minute: the seconds must carry, never read 60.
       {10.9999999, 0.01666666, L"N 11\u00B0 0' 0.000\"", L"E 0\u00B0 1' 0.000\""},
       {91, 1e300, L"91", L"1e+300"},
       {NAN, -INFINITY, L"nan", L"-inf"},
   };
   for (const auto &c : cases)
   {
      GeoLocation location(GL_GPS, c.latitude, c.longitude);
      EXPECT_STREQ(location.getLatitudeAsString(), c.latitudeText) << c.latitude;
      EXPECT_STREQ(location.getLongitudeAsString(), c.longitudeText) << c.longitude;
   }
}

TEST(GeoLocation, Validity)
{
   // A location is valid when its type is set and both coordinates are finite and in range. The
   // limits themselves are allowed, as -90 and 180 show.
   struct Case
   {
      int32_t type;
      double latitude, longitude;
      bool valid;
   } cases[] = {
       {GL_MANUAL, 10, 20, true},  {GL_NETWORK, -90, 180, true}, {GL_UNSET, 10, 20, false},       {GL_GPS, 90.5, 0, false},
       {GL_GPS, 0, -180.5, false}, {GL_GPS, NAN, 0, false},      {GL_MANUAL, 0, INFINITY, false},
   };
   for (const auto &c : cases)
      EXPECT_EQ(GeoLocation(c.type, c.latitude, c.longitude).isValid(), c.valid) << c.type << " " << c.latitude << " " << c.longitude;
}

TEST(GeoLocation, KeepsWhatItIsGiven)
{
   GeoLocation location(GL_GPS, 1.5, -2.5, 30, 1700000000);
   EXPECT_EQ(location.getType(), GL_GPS);
   EXPECT_DOUBLE_EQ(location.getLatitude(), 1.5);
   EXPECT_DOUBLE_EQ(location.getLongitude(), -2.5);
   EXPECT_EQ(location.getAccuracy(), 30);
   EXPECT_EQ(location.getTimestamp(), 1700000000);

   // A default location has the unset type, which alone makes it invalid whatever its coordinates
   // are.
   GeoLocation unset;
   EXPECT_EQ(unset.getType(), GL_UNSET);
   EXPECT_FALSE(unset.isValid());
   EXPECT_EQ(unset.getTimestamp(), 0);
}

TEST(GeoLocation, SamePlaceWithinTheLargerAccuracy)
{
   // 0.001 degree of latitude is about 111 metres.
   GeoLocation here(GL_GPS, 48.0, 2.0, 50, 1700000000);
   // The larger of the two accuracies is the permitted distance, and here has 50 metres. 48.0004
   // is about 44 metres away and matches even with accuracy 0, while 48.001 is about 111 metres
   // away and needs 120, as 100 is too little. The last case spans 96 degrees, roughly 10,700 km,
   // still below 11,000,000 metres.
   struct Case
   {
      double latitude, longitude;
      int32_t accuracy;
      bool same;
   } cases[] = {
       {48.0, 2.0, 0, true},     {48.0004, 2.0, 0, true},    {48.001, 2.0, 0, false},
       {48.001, 2.0, 120, true}, {48.001, 2.0, 100, false},  {-48.0, 2.0, 11000000, true},
   };
   for (const auto &c : cases)
      EXPECT_EQ(here.sameLocation(c.latitude, c.longitude, c.accuracy), c.same) << c.latitude << " " << c.accuracy;

   // Unlike sameLocation(), equals() has no tolerance: another type, another accuracy or a
   // timestamp one second later makes two locations different.
   EXPECT_TRUE(here.equals(GeoLocation(GL_GPS, 48.0, 2.0, 50, 1700000000)));
   EXPECT_FALSE(here.equals(GeoLocation(GL_GPS, 48.0, 2.0, 50, 1700000001)));
   EXPECT_FALSE(here.equals(GeoLocation(GL_MANUAL, 48.0, 2.0, 50, 1700000000)));
   EXPECT_FALSE(here.equals(GeoLocation(GL_GPS, 48.0, 2.0, 40, 1700000000)));
}

TEST(GeoLocation, WithinArea)
{
   // An L: the square 0..10 without its corner above 5/5.
   ObjectArray<GeoLocation> shape(8, 8, Ownership::True);
   // The corners must be added in order around the outline, since neighbours in the array form its
   // edges. The array owns the points and deletes them.
   for (auto [latitude, longitude] : {std::pair{0, 0}, {0, 10}, {5, 10}, {5, 5}, {10, 5}, {10, 0}})
      shape.add(new GeoLocation(GL_MANUAL, latitude, longitude));
   // 8/8 lies in the missing corner, inside the bounding square but outside the shape. 5/2 is
   // inside at the same latitude as the edge from 5/10 to 5/5, where a count of crossed edges is
   // easily wrong. 0.5/12 is within the latitudes of the shape but beyond its side.
   struct Case
   {
      double latitude, longitude;
      bool inside;
   } cases[] = {
       {2, 2, true}, {2, 8, true}, {8, 2, true}, {8, 8, false}, {-1, 2, false}, {2, 11, false}, {5, 2, true}, {0.5, 12, false},
   };
   for (const auto &c : cases)
      EXPECT_EQ(GeoLocation(GL_GPS, c.latitude, c.longitude).isWithinArea(shape), c.inside) << c.latitude << "/" << c.longitude;

   // Two points enclose no area, so even the middle of the line between them is not inside.
   ObjectArray<GeoLocation> line(2, 2, Ownership::True);
   line.add(new GeoLocation(GL_MANUAL, 0, 0));
   line.add(new GeoLocation(GL_MANUAL, 10, 10));
   EXPECT_FALSE(GeoLocation(GL_GPS, 5, 5).isWithinArea(line));
}
