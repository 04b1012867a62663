// The steps of major version 62, each named by the versions it joins. The
// dispatcher's table (major-62.cpp) lists them; steps 62.0 to 62.19 live in
// major-62-early.cpp, the rest in major-62-late.cpp.
#pragma once

#include <ovstring.h>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>

#define MAJOR_62_STEP(from, to) bool UpgradeFrom62_##from##To62_##to();
MAJOR_62_STEP(0, 1)
MAJOR_62_STEP(1, 2)
MAJOR_62_STEP(2, 3)
MAJOR_62_STEP(3, 4)
MAJOR_62_STEP(4, 5)
MAJOR_62_STEP(5, 6)
MAJOR_62_STEP(6, 7)
MAJOR_62_STEP(7, 8)
MAJOR_62_STEP(8, 9)
MAJOR_62_STEP(9, 10)
MAJOR_62_STEP(10, 11)
MAJOR_62_STEP(11, 12)
MAJOR_62_STEP(12, 13)
MAJOR_62_STEP(13, 14)
MAJOR_62_STEP(14, 15)
MAJOR_62_STEP(15, 16)
MAJOR_62_STEP(16, 17)
MAJOR_62_STEP(17, 18)
MAJOR_62_STEP(18, 19)
MAJOR_62_STEP(19, 20)
MAJOR_62_STEP(20, 21)
MAJOR_62_STEP(21, 22)
MAJOR_62_STEP(22, 23)
MAJOR_62_STEP(23, 24)
MAJOR_62_STEP(24, 25)
MAJOR_62_STEP(25, 26)
MAJOR_62_STEP(26, 27)
MAJOR_62_STEP(27, 28)
MAJOR_62_STEP(28, 29)
MAJOR_62_STEP(29, 30)
MAJOR_62_STEP(30, 31)
MAJOR_62_STEP(31, 32)
MAJOR_62_STEP(32, 33)
MAJOR_62_STEP(33, 34)
MAJOR_62_STEP(34, 35)
MAJOR_62_STEP(35, 36)
MAJOR_62_STEP(36, 37)
MAJOR_62_STEP(37, 38)
MAJOR_62_STEP(38, 39)
MAJOR_62_STEP(39, 40)
MAJOR_62_STEP(40, 41)
MAJOR_62_STEP(41, 42)
MAJOR_62_STEP(42, 43)
MAJOR_62_STEP(43, 44)
MAJOR_62_STEP(44, 45)
MAJOR_62_STEP(45, 46)
MAJOR_62_STEP(46, 47)
#undef MAJOR_62_STEP
bool UpgradeFrom62_47To70_0();

// The work of steps 62.32 to 62.46, one routine a step, without the level
// record: major 70's steps repeat each as a back-port at the same level.
bool CreateAiTaskLogRetention();
bool CreateDeploymentJobHistorySize();
bool AddDeploymentRetries();
bool CreateAgentConnectionTimeout();
bool CreateTrapCredentialValidation();
bool CreateAgentConnectionRetries();
// The two-factor enforcement variables, the lockout time in minutes, and the
// description of the table threshold deactivation event.
bool EnforceTwoFactorAuthentication();
bool DotInterfaceSystemTags();
bool CreateSysNameSynchronization();
bool ClampNetworkMapRadius();
bool DescribeDefaultDciSettings();
bool PublishDecommissionExpiration();
bool ConvertNodeAndUserKeyMappings();
bool WidenScheduledTaskParameters();
bool CreatePollerAndThreadPoolVariables();

// The forwarder name an event forwarding target's address gets: "isc-" and
// the address, cut to the 63 characters a name holds; a name already taken
// gets "-2", "-3" ... within those 63 characters. Adds the name to taken.
std::wstring EventForwarderName(const wchar_t *address, std::set<std::wstring> *taken);

// Whether a TimescaleDB extension of this version ("major.minor.patch") can
// hold the continuous aggregates of DCI data: 2.10 or later.
bool IsTimescaleVersionForAggregates(const char *version);
// The MIME type an image's first bytes show: PNG, GIF, JPEG, BMP, SVG, else PNG.
const char *ImageMimeType(const uint8_t *data, size_t size);
// An object tool's name without its mnemonic markers: "&" dropped, "&&" kept as one "&".
String ToolNameWithoutMnemonics(const wchar_t *name);
// True for a GUID as the image library stores it: 36 hexadecimal digits and hyphens in their places.
bool IsImageGuidText(const wchar_t *text);
