#pragma once

/// Marks an entry point as a dynamic symbol; the version script made from
/// ApiFunctions.def still decides which names the library exports.
#define ZEMYX_API_EXPORT __attribute__((visibility("default")))
