// A shared library without "CreatePlugin".
extern "C" __attribute__((visibility("default"))) int ZemyxNotAPlugin() { return 1; }
