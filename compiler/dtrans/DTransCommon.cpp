//===- DTransCommon.cpp - Options shared by the data-layout passes --------===//
//
// Only "dtrans-usecrulecompat" has a reader (the call rules of the safety
// analysis); the others are the settings of transforms this compiler does
// not run, kept so that option strings naming them still parse.
//
//===----------------------------------------------------------------------===//

#include "DTransCommon.h"

using namespace llvm;

cl::opt<bool> dtrans::DTransUseCRuleCompat("dtrans-usecrulecompat", cl::init(false), cl::Hidden);

cl::opt<bool> dtrans::DTransOPAllowTypedPointers(
    "dtransop-allow-typed-pointers", cl::init(false), cl::Hidden,
    cl::desc("Use the DTrans opaque pointers passes even when the IR is using typed pointers"));

cl::opt<bool> dtrans::DTransMergePaddedStructs("dtrans-merge-padded-structs", cl::init(true),
                                               cl::Hidden);

cl::opt<unsigned> dtrans::DTransMemLayoutLevel("dtrans-mem-layout-level", cl::init(2), cl::Hidden);

cl::opt<bool> dtrans::EnableDTransSOAToAOSPrepare("enable-dtrans-soatoaos-prepare",
                                                  cl::init(true), cl::Hidden,
                                                  cl::desc("Enable DTrans SOAToAOSPrepare"));

cl::opt<bool> dtrans::EnableDTransSOAToAOS("enable-dtrans-soatoaos", cl::init(true), cl::Hidden,
                                           cl::desc("Enable DTrans SOAToAOS"));

cl::opt<bool> dtrans::EnableDTransTranspose("enable-dtrans-transpose", cl::init(true), cl::Hidden,
                                            cl::desc("Enable DTrans Transpose"));

cl::opt<bool> dtrans::EnableDTransDeleteField("enable-dtrans-deletefield", cl::init(true),
                                              cl::Hidden,
                                              cl::desc("Enable DTrans delete field"));

cl::opt<bool> dtrans::EnableDTransReuseField("enable-dtrans-reusefield", cl::init(true),
                                             cl::Hidden, cl::desc("Enable DTrans reuse field"));
