// The steps of major version 50, for its dispatcher and for tests that run
// one step on its own, and the conversions two of them use.
#pragma once

#include <cstdint>

bool UpgradeFrom50_0To50_1();
bool UpgradeFrom50_1To50_2();
bool UpgradeFrom50_2To50_3();
bool UpgradeFrom50_3To50_4();
bool UpgradeFrom50_4To50_5();
bool UpgradeFrom50_5To50_6();
bool UpgradeFrom50_6To50_7();
bool UpgradeFrom50_7To50_8();
bool UpgradeFrom50_8To50_9();
bool UpgradeFrom50_9To50_10();
bool UpgradeFrom50_10To50_11();
bool UpgradeFrom50_11To50_12();
bool UpgradeFrom50_12To50_13();
bool UpgradeFrom50_13To50_14();
bool UpgradeFrom50_14To50_15();
bool UpgradeFrom50_15To50_16();
bool UpgradeFrom50_16To50_17();
bool UpgradeFrom50_17To50_18();
bool UpgradeFrom50_18To50_19();
bool UpgradeFrom50_19To50_20();
bool UpgradeFrom50_20To50_21();
bool UpgradeFrom50_21To50_22();
bool UpgradeFrom50_22To50_23();
bool UpgradeFrom50_23To50_24();
bool UpgradeFrom50_24To50_25();
bool UpgradeFrom50_25To50_26();
bool UpgradeFrom50_26To50_27();
bool UpgradeFrom50_27To50_28();
bool UpgradeFrom50_28To50_29();
bool UpgradeFrom50_29To50_30();
bool UpgradeFrom50_30To50_31();
bool UpgradeFrom50_31To50_32();
bool UpgradeFrom50_32To50_33();
bool UpgradeFrom50_33To50_34();
bool UpgradeFrom50_34To50_35();
bool UpgradeFrom50_35To50_36();
bool UpgradeFrom50_36To50_37();
bool UpgradeFrom50_37To50_38();
bool UpgradeFrom50_38To50_39();
bool UpgradeFrom50_39To50_40();
bool UpgradeFrom50_40To50_41();
bool UpgradeFrom50_41To50_42();
bool UpgradeFrom50_42To50_43();
bool UpgradeFrom50_43To50_44();
bool UpgradeFrom50_44To50_45();
bool UpgradeFrom50_45To50_46();
bool UpgradeFrom50_46To50_47();
bool UpgradeFrom50_47To50_48();
bool UpgradeFrom50_48To50_49();
bool UpgradeFrom50_49To51_0();

// Rewrites every stored script of one column into the current script syntax;
// every row's update has a savepoint of its own. Names come from the code.
bool ConvertScriptColumnToV5(const wchar_t *table, const wchar_t *idColumn, const wchar_t *scriptColumn, bool idIsText);
// The same for the script or query held in the XML of the dashboard
// elements the query selects, at the path given.
bool ConvertDashboardElementScripts(const wchar_t *query, const char *path);
// Makes one column that refers to event codes follow a template moved off
// oldCode; the first reference found moves it and sets newCode.
bool ReassignEventCode(const wchar_t *table, const wchar_t *column, int32_t oldCode, int32_t *newCode);
