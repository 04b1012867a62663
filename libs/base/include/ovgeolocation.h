// Geographic locations: a position in degrees with where it came from, how
// accurate it is and when it was taken.
//
// A GeoLocation is a value. Its type says where the position came from;
// GL_UNSET means "no location" and is what the default constructor gives. A
// location is valid when it has a type other than GL_UNSET and both
// coordinates are finite and within their ranges (latitude -90 to 90,
// longitude -180 to 180).
//
// The text forms of the coordinates are made once, on construction: the
// hemisphere letter, then degrees, minutes and seconds to the millisecond of
// arc, as in N 48° 51' 24.000". A coordinate outside its range has no
// hemisphere and is written as a plain number.
//
// Immutable; safe to share between threads for reading.
#pragma once

#include <cstdint>
#include <ctime>
#include <cwchar>

struct json_t;

// Where a position came from.
#define GL_UNSET 0
#define GL_MANUAL 1
#define GL_GPS 2
#define GL_NETWORK 3

// Room for the text form of one coordinate, with the terminator.
#define GEOLOCATION_TEXT_SIZE 32

class OVCPMessage;
template <typename T> class ObjectArray;

class GeoLocation
{
   int32_t m_type;
   double m_latitude;
   double m_longitude;
   wchar_t m_latitudeText[GEOLOCATION_TEXT_SIZE];
   wchar_t m_longitudeText[GEOLOCATION_TEXT_SIZE];
   bool m_isValid;
   int32_t m_accuracy; // metres
   time_t m_timestamp;

 public:
   GeoLocation();
   GeoLocation(int32_t type, double latitude, double longitude, int32_t accuracy = 0, time_t timestamp = 0);
   // From the fields fillMessage writes; absent ones read as 0.
   explicit GeoLocation(const OVCPMessage &msg);

   // The agent's "GPS.LocationData" text: quality, fix mode, latitude,
   // longitude, accuracy, elevation, speed, direction, dilution and the time
   // stamp, separated by commas. A GPS location; invalid when the text does
   // not hold at least the first five fields.
   static GeoLocation parseAgentData(const wchar_t *data);

   // Type, latitude, longitude, accuracy and timestamp, each in its field.
   void fillMessage(OVCPMessage *msg) const;

   int32_t getType() const { return m_type; }
   double getLatitude() const { return m_latitude; }
   double getLongitude() const { return m_longitude; }
   const wchar_t *getLatitudeAsString() const { return m_latitudeText; }
   const wchar_t *getLongitudeAsString() const { return m_longitudeText; }
   bool isValid() const { return m_isValid; }
   int32_t getAccuracy() const { return m_accuracy; }
   time_t getTimestamp() const { return m_timestamp; }

   // Every field alike, the timestamp included.
   bool equals(const GeoLocation &other) const;
   // Whether a stay at the given point is this place: the two points lie no
   // further apart, in metres, than the larger of the two accuracies.
   bool sameLocation(double latitude, double longitude, int32_t accuracy) const;
   // Whether the point lies inside the polygon the border's points draw in
   // the plane of latitude and longitude, the last point joined back to the
   // first; fewer than three points enclose nothing.
   bool isWithinArea(const ObjectArray<GeoLocation> &border) const;
   // {"type", "latitude", "longitude", "accuracy", "timestamp"}, the
   // timestamp in seconds; new for the caller.
   json_t *toJson() const;
};
