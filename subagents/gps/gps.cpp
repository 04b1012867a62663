// gps.ovs: the receiver on a serial port, its poller and the "GPS.*"
// metrics answered from the navigation state and the location.
#include "gps.h"

#include <ovversion.h>
#include <ovconfig.h>
#include <ovlog.h>
#include <ovmutex.h>
#include <ovserial.h>
#include <ovsubagent.h>
#include <ovtext.h>
#include <ovthread.h>

#include <ctime>
#include <cwchar>
#include <mutex>

namespace
{
// Guards s_navigation and s_location, which the poller changes together and ValueHandler reads
// together.
std::recursive_mutex s_lock;
NmeaInfo s_navigation;
// Derived from s_navigation after a read that merged a sentence, so it is in degrees while the
// state keeps the NMEA form.
GeoLocation s_location;
std::wstring s_serialConfig;
Serial s_serial;
// Multiplied by HDOP to give the accuracy: 32 with an HDOP of 1.5 gives 48.
int s_uere = 32;
Condition s_stop{ true };
THREAD s_poller = INVALID_THREAD_HANDLE;

const wchar_t *ParityName(int parity)
{
   return (parity == SERIAL_PARITY_ODD) ? L"ODD" : (parity == SERIAL_PARITY_EVEN) ? L"EVEN" : L"NONE";
}

// Lines are read until shutdown; a read failure or a silent port reopens it.
void PollerThread()
{
   ovlog_debug_tag(GPS_DEBUG_TAG, 3, L"GPS poller thread started");
   NmeaParser parser;
   static const char *const LINE_END[] = { "\r\n", nullptr };
   while (!s_stop.wait(30))
   {
      // The first pass comes through here too, so a port that was missing at initialization is
      // tried again without any other trigger.
      if (!s_serial.restart())
      {
         ovlog_debug_tag(GPS_DEBUG_TAG, 7, L"Cannot open GPS receiver serial port");
         continue;
      }
      while (!s_stop.isSet())
      {
         char buffer[128];
         char *lineEnd;
         ssize_t count = s_serial.readToMark(buffer, sizeof(buffer), LINE_END, &lineEnd);
         if (count <= 0)
         {
            ovlog_debug_tag(GPS_DEBUG_TAG, 8, L"GPS receiver serial port read failure");
            break;
         }
         if (lineEnd == nullptr)
            continue;
         // Taken only after the blocking read has returned, so a silent receiver does not keep
         // ValueHandler waiting for the lock.
         std::lock_guard<std::recursive_mutex> guard(s_lock);
         // When nothing was merged, the location and its time stamp stay as they were, so the
         // stamp tells when the receiver last gave a usable sentence, by this machine's clock
         // rather than the satellites'.
         if (parser.parse(buffer, static_cast<size_t>(count), &s_navigation) > 0)
            s_location = LocationFromNavigation(s_navigation, s_uere, time(nullptr));
      }
   }
   ovlog_debug_tag(GPS_DEBUG_TAG, 3, L"GPS poller thread stopped");
}

// Fails only when no device is configured. A port that cannot be opened gets a warning and still
// returns true, because the poller keeps trying to open it.
bool InitGpsSubagent(Config *config)
{
   s_uere = config->getValueAsInt(L"/GPS/UERE", 32);
   const wchar_t *device = config->getValue(L"/GPS/Device");
   if (device == nullptr)
   {
      ovlog_write_tag(OVLOG_ERROR, GPS_DEBUG_TAG, L"GPS receiver device not specified");
      return false;
   }
   s_serialConfig = std::wstring(device).substr(0, 259);
   ovlog_debug_tag(GPS_DEBUG_TAG, 1, L"Using serial port configuration \"%ls\" for GPS receiver", s_serialConfig.c_str());
   SerialLineSettings line = ParseSerialSettings(s_serialConfig.c_str());
   ovlog_debug_tag(GPS_DEBUG_TAG, 1, L"Initialize serial communications for GPS receiver: port=\"%ls\", speed=%d, data=%d, parity=%ls, stop=%d",
                   line.port.c_str(), line.speed, line.dataBits, ParityName(line.parity), (line.stopBits == SERIAL_TWO_STOP_BITS) ? 2 : 1);
   bool opened = s_serial.open(line.port.c_str());
   // The poller looks at s_stop only between reads, so a read without end would hold up the join
   // in ShutdownGpsSubagent.
   s_serial.setTimeout(2000);
   // Given even when the port is not there yet, so that reopening applies them.
   bool applied = s_serial.set(line.speed, line.dataBits, line.parity, line.stopBits, SERIAL_FLOW_NONE);
   if (opened)
   {
      ovlog_debug_tag(GPS_DEBUG_TAG, 5, L"GPS receiver serial port opened");
      if (!applied)
         ovlog_debug_tag(GPS_DEBUG_TAG, 5, L"Cannot set serial port parameters for GPS receiver");
      ovlog_write_tag(OVLOG_INFO, GPS_DEBUG_TAG, L"GPS receiver serial port initialized");
   }
   else
   {
      ovlog_write_tag(OVLOG_WARNING, GPS_DEBUG_TAG, L"Unable to open GPS receiver serial port");
   }
   {
      // Before the poller starts, so a request that comes first reads "no
      // fix" rather than zeroes or what an earlier load had received.
      std::lock_guard<std::recursive_mutex> guard(s_lock);
      NmeaResetInfo(&s_navigation);
   }
   // ShutdownGpsSubagent sets the condition; a poller started before this reset could stop at its
   // first wait.
   s_stop.reset();
   s_poller = ThreadCreateEx(PollerThread);
   return true;
}

// The order matters: the poller is told to stop, then joined, and only then is the port closed,
// since the thread may be reading from it until the join returns.
void ShutdownGpsSubagent()
{
   s_stop.set();
   if (s_poller != INVALID_THREAD_HANDLE)
      ThreadJoin(s_poller);
   s_poller = INVALID_THREAD_HANDLE;
   s_serial.close();
}

// The buffer must hold 256 wide characters, as the handlers below assume too. 12.5 is first
// written as 12.500000 and then trimmed.
void FormatFloat(wchar_t *value, double number)
{
   swprintf(value, 256, L"%1.*f", 6, number);
   RemoveTrailingZeroesW(value, 2);
}

// Serves the rows of s_parameters except the serial configuration: the first letter of the
// argument picks the value, and case counts, as L'a' is the latitude as a number and L'A' its
// text.
int32_t ValueHandler(const wchar_t *, const wchar_t *argument, wchar_t *value, CommSession *)
{
   // Held for the whole call, so a value made of several fields comes from a single state.
   std::lock_guard<std::recursive_mutex> guard(s_lock);
   const NmeaInfo &n = s_navigation;
   // A null or empty argument gives 0, which matches no case and ends as unsupported.
   switch ((argument != nullptr) ? argument[0] : 0)
   {
      case L'D': FormatFloat(value, n.direction); break;
      case L'E': FormatFloat(value, n.elevation); break;
      case L'F': swprintf(value, 256, L"%d", n.fixMode); break;
      case L'H': FormatFloat(value, n.hdop); break;
      case L'a': FormatFloat(value, s_location.getLatitude()); break;
      case L'A': wcslcpy(value, s_location.getLatitudeAsString(), 256); break;
      case L'L': swprintf(value, 256, L"%ls %ls", s_location.getLatitudeAsString(), s_location.getLongitudeAsString()); break;
      case L'l':
         // A reader has to tell the fields apart by position: quality, fix mode, latitude,
         // longitude, accuracy, elevation, speed, direction, HDOP, time stamp.
         swprintf(value, 256, L"%d,%d,%f,%f,%d,%f,%f,%f,%f,%lld", n.quality, n.fixMode, s_location.getLatitude(), s_location.getLongitude(),
                  s_location.getAccuracy(), n.elevation, n.speed, n.direction, n.hdop, static_cast<long long>(s_location.getTimestamp()));
         break;
      case L'o': FormatFloat(value, s_location.getLongitude()); break;
      case L'O': wcslcpy(value, s_location.getLongitudeAsString(), 256); break;
      case L'Q': swprintf(value, 256, L"%d", n.quality); break;
      case L'S': swprintf(value, 256, L"%d", n.satellitesInUse); break;
      case L's': swprintf(value, 256, L"%d", n.satellitesInView); break;
      case L'X': FormatFloat(value, n.speed); break;
      case L'V': FormatFloat(value, n.vdop); break;
      default: return SUBAGENT_RC_UNSUPPORTED;
   }
   return SUBAGENT_RC_SUCCESS;
}

int32_t SerialConfigHandler(const wchar_t *, const wchar_t *, wchar_t *value, CommSession *)
{
   // No lock is taken: the string is assigned only in InitGpsSubagent, before the poller starts.
   wcslcpy(value, s_serialConfig.c_str(), 256);
   return SUBAGENT_RC_SUCCESS;
}

// The third column is the letter ValueHandler switches on, so a new metric served by it needs a
// row here and a case there. The type column has to agree with how that case formats its value:
// FLOAT with FormatFloat, INT32 with %d.
SubagentParameter s_parameters[] = {
   { L"GPS.Direction", ValueHandler, L"D", SUBAGENT_DT_FLOAT, L"GPS: direction", nullptr },
   { L"GPS.Elevation", ValueHandler, L"E", SUBAGENT_DT_FLOAT, L"GPS: elevation", nullptr },
   { L"GPS.Fix", ValueHandler, L"F", SUBAGENT_DT_INT32, L"GPS: fix (operating mode)", nullptr },
   { L"GPS.HDOP", ValueHandler, L"H", SUBAGENT_DT_FLOAT, L"GPS: horizontal delusion of precision", nullptr },
   { L"GPS.Latitude", ValueHandler, L"a", SUBAGENT_DT_FLOAT, L"GPS: latitude", nullptr },
   { L"GPS.LatitudeText", ValueHandler, L"A", SUBAGENT_DT_STRING, L"GPS: latitude (as text)", nullptr },
   { L"GPS.Location", ValueHandler, L"L", SUBAGENT_DT_STRING, L"GPS: location", nullptr },
   { L"GPS.LocationData", ValueHandler, L"l", SUBAGENT_DT_STRING, L"GPS: full location data", nullptr },
   { L"GPS.Longitude", ValueHandler, L"o", SUBAGENT_DT_FLOAT, L"GPS: longitude", nullptr },
   { L"GPS.LongitudeText", ValueHandler, L"O", SUBAGENT_DT_STRING, L"GPS: longitude (as text)", nullptr },
   { L"GPS.QualityIndicator", ValueHandler, L"Q", SUBAGENT_DT_INT32, L"GPS: position quality indicator", nullptr },
   { L"GPS.Satellites.InUse", ValueHandler, L"S", SUBAGENT_DT_INT32, L"GPS: satellites in use", nullptr },
   { L"GPS.Satellites.InView", ValueHandler, L"s", SUBAGENT_DT_INT32, L"GPS: satellites in view", nullptr },
   { L"GPS.SerialConfig", SerialConfigHandler, nullptr, SUBAGENT_DT_STRING, L"GPS: serial port configuration", nullptr },
   { L"GPS.Speed", ValueHandler, L"X", SUBAGENT_DT_FLOAT, L"GPS: ground speed", nullptr },
   { L"GPS.VDOP", ValueHandler, L"V", SUBAGENT_DT_FLOAT, L"GPS: vertical delusion of precision", nullptr },
};

SubagentDescriptor s_descriptor = {
   SUBAGENT_MAGIC, L"GPS", ORVANE_VERSION_STRING, InitGpsSubagent, ShutdownGpsSubagent, nullptr, {},
   sizeof(s_parameters) / sizeof(s_parameters[0]), s_parameters,
   0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, {},
};
} // namespace

DECLARE_SUBAGENT_ENTRY_POINT(s_descriptor)
