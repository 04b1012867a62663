// The agent package store: the rows of "agent_pkg" and the package files in
// the folder "packages" below the data folder, readable by the server's
// account only. A package file name is a bare name; every path into the
// store comes from GetPackageFilePath, which refuses names that could leave
// the folder.
//
// Thread-safety: no state of its own; any thread, each call on a pooled
// connection of its own.
#pragma once

#include <ovarray.h>
#include <ovstring.h>

#include <cstdint>

#define PACKAGE_TYPE_AGENT_INSTALLER L"agent-installer"

// One row of "agent_pkg". The platform is a wildcard pattern matched
// against what the agent reports; "src" with the agent installer type marks
// a source package.
struct PackageDetails
{
   uint32_t id = 0;
   wchar_t type[16] = {};
   wchar_t name[64] = {};
   wchar_t version[32] = {};
   wchar_t platform[64] = {};
   String packageFile;
   String command;
   String description;
};

bool IsPackageInstalled(const wchar_t *name, const wchar_t *version, const wchar_t *platform);
bool IsValidPackageId(uint32_t id);
bool IsDuplicatePackageFileName(const wchar_t *fileName);
// RCC_SUCCESS, RCC_INVALID_PACKAGE_ID (details untouched) or RCC_DB_FAILURE.
uint32_t GetPackageDetails(uint32_t id, PackageDetails *details);
// Every package, filtered by platform and/or type when given; the caller
// owns the array. Empty on a database failure.
ObjectArray<PackageDetails> *GetAllPackages(const wchar_t *platform, const wchar_t *type);

// The store's folder, created for the server's account only when missing.
String GetPackageFolder();
// The path of a package file in the store; false, with *path untouched,
// when the name is not a bare file name or would resolve outside the store.
bool GetPackageFilePath(const wchar_t *fileName, String *path);

// Deletes the package's file and row and cancels its waiting deployment
// jobs: RCC_SUCCESS, RCC_INVALID_PACKAGE_ID, RCC_DB_FAILURE, or
// RCC_IO_ERROR when the file exists and cannot be deleted (the row stays).
uint32_t UninstallPackage(uint32_t id);
