// What rules ask of the server action and alarm category registries, in one
// place: until those registries are built no action and no category exists,
// so imports drop the references and checks report them missing.
//
// Thread-safety: any thread.
#pragma once

#include <ovuuid.h>

#include <cstdint>

bool RuleActionExists(uint32_t actionId);
// 0 when no action has the GUID.
uint32_t RuleActionIdByGuid(const uuid &guid);
// The null GUID when there is no such action.
uuid RuleActionGuid(uint32_t actionId);

bool RuleAlarmCategoryExists(uint32_t categoryId);
// The category of that name, given the description, or a new one with
// both; 0 when none can be had.
uint32_t RuleAlarmCategoryForImport(const wchar_t *name, const wchar_t *description);
