// The automatic binding methods that the script classes of the gathering
// objects share ("setAutoBindMode", "setAutoBindScript"): both need the
// modify right on the object and leave an audit record; both work on
// filter 0, the one binding polls run.
//
// Thread-safety: on the thread of the calling VM; the binding part takes its
// own lock.
#pragma once

class AutoBindTarget;
class NetObj;
class OVSL_Value;
class OVSL_VM;

// Filter 0 binds with the truth of bind and unbinds with that of unbind;
// the script receives null, or false when the VM may not modify the object.
// The audit record names the method by label.
int SetAutoBindModeFromScript(NetObj &object, AutoBindTarget &binding, OVSL_Value *bind, OVSL_Value *unbind, OVSL_Value **result,
                              OVSL_VM *vm, const wchar_t *label = L"setAutoBindMode");
// The argument's text becomes filter 0's script (compiled at once, saved
// with the object's next save); error 17 when it is no text. A refusal (false) comes before the argument is
// looked at.
int SetAutoBindFilterFromScript(NetObj &object, AutoBindTarget &binding, OVSL_Value *argument, OVSL_Value **result, OVSL_VM *vm,
                                const wchar_t *label = L"setAutoBindScript");
