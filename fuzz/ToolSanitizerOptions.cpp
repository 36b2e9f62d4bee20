// Linked into the tree's own tools when they are instrumented for the fuzz
// targets: they run during the build, where a leak report at their end would
// fail the step.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }
