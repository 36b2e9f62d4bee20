#pragma once

// Runs a piece of a test in a forked child, capturing its standard output and
// standard error, for behaviour that ends the process or writes to the
// process's streams.

#include <functional>
#include <string>

struct ChildResult
{
    std::string out;
    std::string err;
    int status = 0; ///< as from waitpid
};

/// Runs body in a forked child whose stdout and stderr are pipes; the child
/// flushes and exits with 0 when body returns.
ChildResult runInChild(const std::function<void()>& body);
