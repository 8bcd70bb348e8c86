#include "Wine.h"

#include "WindowsApi.h"

bool UnderWine() {
    // Wine's ntdll exports its version; Windows' doesn't.
    const HMODULE ntdll = ::GetModuleHandleA("ntdll.dll");
    return ntdll && ::GetProcAddress(ntdll, "wine_get_version");
}
