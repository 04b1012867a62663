// Network device drivers: the base class every driver derives from, and the
// interface of a driver library (".ndd"). A driver library exports
//   NDD_EXPORT const uint32_t nddAPIVersion = NDD_API_VERSION;
//   NDD_EXPORT ObjectArray<NetworkDeviceDriver> *nddCreateInstances();
// The array it returns is new and does not own its elements; the server
// takes the drivers, deletes the array, and owns the drivers from then on.
//
// A driver library finds the libraries it depends on through its own run
// path: build it with "$ORIGIN" in its RPATH when they sit beside it.
//
// Thread-safety: the server asks one driver object from many poller threads
// at once, so drivers keep no per-call state in members.
#pragma once

#include <ovarray.h>
#include <ovtypes.h>

class SNMP_ObjectId;
class SNMP_Transport;

// A library built for another value is refused.
#define NDD_API_VERSION 14

#define NDD_EXPORT extern "C" __attribute__((visibility("default")))

// What a driver may use of the device it is asked about.
class DeviceContext
{
 public:
   virtual ~DeviceContext() = default;

   // The transport to the device's SNMP agent; owned by the caller.
   virtual SNMP_Transport *getSNMPTransport() = 0;
};

// The base class is also the generic driver that serves every device no
// other driver claims.
class NetworkDeviceDriver
{
 public:
   NetworkDeviceDriver() = default;
   virtual ~NetworkDeviceDriver();

   // Upper-case name, unique among drivers; operators choose a driver by it.
   virtual const wchar_t *getName() const;
   virtual const wchar_t *getVersion() const;
   // An extra OID the server reads to tell whether an SNMP agent answers;
   // null when the standard ones serve.
   virtual const wchar_t *getCustomTestOID() const;
   // How well the driver fits a device with this object id: 0 not at all,
   // higher better (the server counts at most 255).
   virtual int isPotentialDevice(const SNMP_ObjectId &oid);
   // Final say on a device the driver rated above 0, after asking the device itself.
   virtual bool isDeviceSupported(DeviceContext *context, const SNMP_ObjectId &oid);
};

typedef ObjectArray<NetworkDeviceDriver> *(*NetworkDeviceDriverFactory)();

// Where a port sits in a device's hardware, as the device numbers it.
struct InterfacePhysicalLocation
{
   uint32_t chassis;
   uint32_t module;
   uint32_t pic;
   uint32_t port;

   bool equals(const InterfacePhysicalLocation &other) const
   {
      return chassis == other.chassis && module == other.module && pic == other.pic && port == other.port;
   }
};

// How a kind of device talks on its command line over an interactive SSH
// session. The server fills the defaults and lets the driver overwrite what
// its devices need. Texts are UTF-8 and stay the driver's (static); patterns
// are PCRE regular expressions; a null text means the device has no such
// thing.
struct SSHDriverHints
{
   const char *promptPattern = "[>$]\\s*$";
   const char *enabledPromptPattern = "#\\s*$";
   const char *enableCommand = nullptr;
   const char *enablePromptPattern = nullptr;     // the prompt that asks for the enable password
   const char *paginationDisableCommand = nullptr;
   const char *paginationPrompt = "-+[Mm][Oo][Rr][Ee]-+";
   const char *paginationContinue = " ";
   const char *exitCommand = "exit";
   const char *testCommand = "echo orvane_test_12345";
   const char *testCommandOutput = "orvane_test_12345";
   const char *terminalType = "vt100";
   const char *errorPattern = nullptr;
   bool collapseCharacterByCharacter = false;     // the device echoes each typed character on a line of its own
   uint32_t commandTimeout = 30000;               // milliseconds
   uint32_t connectTimeout = 10000;               // milliseconds, until the first prompt
};
