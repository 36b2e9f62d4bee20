// A tiny library loaded by the dynamic-library tests. The same source is built
// several times under the versioned name; ZEMYX_TESTLIB_LOCATION tells the
// copies apart.

#define TESTLIB_EXPORT extern "C" __attribute__((visibility("default")))

namespace
{
int g_registerCalls = 0;
void* g_registeredNotification = reinterpret_cast<void*>(1);
} // namespace

TESTLIB_EXPORT int ZemyxTestLibLocation() { return ZEMYX_TESTLIB_LOCATION; }

TESTLIB_EXPORT void RegisterGlobalAtExitNotification(void (*notification)())
{
    ++g_registerCalls;
    g_registeredNotification = reinterpret_cast<void*>(notification);
}

TESTLIB_EXPORT int ZemyxTestLibRegisterCalls() { return g_registerCalls; }

TESTLIB_EXPORT void* ZemyxTestLibRegisteredNotification() { return g_registeredNotification; }
