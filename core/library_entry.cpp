// The library entry point reports success for every reason it is called with
// and does nothing else. Only Windows calls one; on Linux there is nothing to
// do when the module is loaded or unloaded.
#if defined(_WIN32)
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }
#endif
