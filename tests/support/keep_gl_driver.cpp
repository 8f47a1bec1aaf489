// Sanitizer builds only. Mesa's software driver is unloaded when the window
// closes, and LeakSanitizer then reports the few blocks the driver keeps for
// its lifetime as leaks from an unknown module. Keeping the driver loaded lets
// those blocks stay reachable, so a leak report always points at our code.
#include <dlfcn.h>

#include <string>

namespace {
const bool driverPinned = [] {
    dlopen("libGLX_mesa.so.0", RTLD_NOW | RTLD_NODELETE);
    // The DRI drivers live outside the loader's search path.
    for (const char *dir : {"/usr/lib/x86_64-linux-gnu/dri", "/usr/lib/aarch64-linux-gnu/dri", "/usr/lib/dri"}) {
        if (dlopen((std::string(dir) + "/swrast_dri.so").c_str(), RTLD_NOW | RTLD_NODELETE)) break;
    }
    return true;
}();
}
