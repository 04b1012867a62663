// The MIB compiler run over a folder of .txt modules as the tests run it,
// and the tree it saved, loaded back through the SNMP library.
#pragma once

#include "child-process.h"

#include <ovsnmp-mib.h>
#include <ovunicode.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

// The saved tree; the test fails when the run reports an error or a warning,
// and the tree is null when the file cannot be loaded.
inline std::unique_ptr<SNMP_MIBObject> CompileMibFolder(const std::string &folder, const std::string &compiled)
{
   ChildResult run = RunChild(ProgramPath("OVMIBC_PROGRAM"), { "-m", "-e", "txt", "-d", folder, "-o", compiled });
   EXPECT_EQ(run.exitCode, 0) << run.output << run.errors;
   EXPECT_EQ(run.output.find("\nE:"), std::string::npos) << run.output;
   EXPECT_EQ(run.output.find("\nW:"), std::string::npos) << run.output;
   SNMP_MIBObject *root = nullptr;
   wchar_t *fileName = WideStringFromUTF8String(compiled.c_str());
   EXPECT_EQ(SnmpLoadMIBTree(fileName, &root), 0u);
   MemFree(fileName);
   return std::unique_ptr<SNMP_MIBObject>(root);
}
