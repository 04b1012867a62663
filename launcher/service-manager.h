// The server as a system service under systemd: where its unit file lives and
// how systemctl is reached. Both can be moved by environment variables so
// that packaging and test runs never touch the machine's own units:
//   ORVANE_SYSTEMD_UNIT_DIR  default: /etc/systemd/system
//   ORVANE_SYSTEMCTL         default: systemctl (found through PATH)
//
// Every function prints its own result on standard output; failures end with
// the reason in parentheses. Runs on the main thread only.
#pragma once

#include <ovstrlist.h>

#include <string>

// The service's name in every message, and the unit that carries it.
#define SERVICE_NAME L"OrvaneCore"
#define SERVICE_UNIT_NAME "orvanecore.service"

// Full path of the unit file.
std::string GetServiceUnitPath();

// Opens the service manager for writing: false, with the error printed, when
// the unit folder cannot be written.
bool ConnectToServiceManager();

// Runs systemctl with the arguments (never through a shell). True when it
// ran and exited with 0; otherwise the reason goes to *failure. With output
// given, systemctl's standard output is collected there instead of shown.
bool RunSystemctl(const StringList &arguments, std::string *failure, std::string *output = nullptr);
// The same with one verb acting on the server's unit.
bool RunSystemctlOnUnit(const wchar_t *verb, std::string *failure);

// Reads and writes the unit file whole. Writing replaces it in one step, so
// systemd never sees half a unit. The reason of a failure goes to *failure.
bool ReadServiceUnit(std::string *content, std::string *failure);
bool WriteServiceUnit(const std::string &content, std::string *failure);

// The service functions. login: the account the server runs under, or null
// for root; checkDatabase adds the database check to the server's start.
void InstallService(const std::string &executablePath, const wchar_t *login, bool manualStart, bool checkDatabase);
void RemoveService();
void StartCoreService(bool ignoreManualStart);
void StopCoreService();
void CheckServiceConfiguration();
