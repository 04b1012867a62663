// One dispatcher per major schema version, each running that major's steps
// under the contract of RunUpgradeSteps (dbmgr.h) and giving true once the
// version has left its major. The step tables are filled by the schema
// upgrades of each major version.
#pragma once

bool UpgradeFromV21();
bool UpgradeFromV22();
bool UpgradeFromV30();
bool UpgradeFromV31();
bool UpgradeFromV32();
bool UpgradeFromV33();
bool UpgradeFromV34();
bool UpgradeFromV35();
bool UpgradeFromV36();
bool UpgradeFromV37();
bool UpgradeFromV38();
bool UpgradeFromV39();
bool UpgradeFromV40();
bool UpgradeFromV41();
bool UpgradeFromV42();
bool UpgradeFromV43();
bool UpgradeFromV44();
bool UpgradeFromV45();
bool UpgradeFromV46();
bool UpgradeFromV50();
bool UpgradeFromV51();
bool UpgradeFromV52();
bool UpgradeFromV53();
bool UpgradeFromV60();
bool UpgradeFromV61();
bool UpgradeFromV62();
bool UpgradeFromV70();
