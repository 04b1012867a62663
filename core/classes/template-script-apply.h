// Applying a template to a target and removing it from a script, shared by the
// template's own methods and the target's: the exclusion-group check, the
// removal of the template's DCIs and the audit records.
#pragma once

#include <memory>

class DataCollectionTarget;
class OVSL_VM;
class Template;

// False, with the conflict in the debug log under "dc.templates" and the
// caller's label at its head, when another template of the same exclusion
// group is already applied to the target; true once applied otherwise.
bool ApplyTemplateFromScript(OVSL_VM *vm, const std::shared_ptr<Template> &templateObject,
                             const std::shared_ptr<DataCollectionTarget> &target, const wchar_t *label);
// Unlinks the two and queues the removal of the template's DCIs from the target.
void RemoveTemplateFromScript(OVSL_VM *vm, const std::shared_ptr<Template> &templateObject,
                              const std::shared_ptr<DataCollectionTarget> &target);
