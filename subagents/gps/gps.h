// The GPS subagent's inner parts: the line settings read from the device
// setting, the conversion of the navigation state into a location, and the
// poller that feeds the port's bytes to the NMEA parser.
//
// Thread-safety: the poller writes the shared state under its mutex and the
// metric handler reads it under the same mutex (gps.cpp).
#pragma once

#include "nmea.h"

#include <ovgeolocation.h>

#include <string>

#define GPS_DEBUG_TAG L"gps"

struct SerialLineSettings
{
   std::wstring port;
   int speed;
   int dataBits;
   int parity;   // SERIAL_PARITY_*
   int stopBits; // SERIAL_ONE_STOP_BIT or SERIAL_TWO_STOP_BITS
};

// The port name up to the first comma (the first serial port when empty),
// then speed, data bits, parity and stop bits, each optional.
SerialLineSettings ParseSerialSettings(const wchar_t *device);

// Degrees from the NMEA form (degrees x 100 + minutes, signed).
double NmeaToDegrees(double value);
// The location the state gives at the time stamp; accuracy = UERE x HDOP.
GeoLocation LocationFromNavigation(const NmeaInfo &info, int uere, time_t timestamp);
