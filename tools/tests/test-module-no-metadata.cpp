// A shared library that is not a server module: it has no metadata record.
extern "C" __attribute__((visibility("default"))) bool OVM_Register()
{
   return true;
}
