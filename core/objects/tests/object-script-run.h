// Runs a script with a server object as "$object", for tests of what
// scripts see of objects.
#pragma once

#include <ovsl-vm.h>

#include <functional>
#include <memory>
#include <string>

class NetObj;

// The result as text ("null" for null), or "error <code>". The context, when
// given, becomes the VM's; prepare may set more variables before the run.
std::wstring RunObjectScript(const wchar_t *source, const std::shared_ptr<NetObj> &object, OVSL_SecurityContext *context,
                             const std::function<void(OVSL_VM *)> &prepare = nullptr);
