/* The C interface of the SPIR-V translator library. The library is built
 * against LLVM 15 and its SPIR-V translator and is opened with dlopen; no
 * LLVM type, exception or ownership crosses this interface. Buffers it
 * returns are freed with zemyx_spirv_free. */
#ifndef ZEMYX_SPIRV_TRANSLATOR_H
#define ZEMYX_SPIRV_TRANSLATOR_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Form of the built-in calls in the produced IR. */
enum {
  ZEMYX_SPIRV_BUILTINS_OPENCL12 = 0,
  ZEMYX_SPIRV_BUILTINS_OPENCL20 = 1,
  ZEMYX_SPIRV_BUILTINS_SPIRV_FRIENDLY = 2
};

typedef struct ZemyxSpirvTranslateRequest {
  const void* spirv;
  size_t spirvSize;            /* bytes */
  uint32_t maxVersion;         /* a SPIR-V version word, e.g. 0x00010400 */
  int enableAllExtensions;     /* non-zero: every extension the translator knows */
  size_t specConstCount;
  const uint32_t* specConstIds;
  const uint64_t* specConstValues; /* later values for an id win */
  int builtinForm;             /* ZEMYX_SPIRV_BUILTINS_* */
} ZemyxSpirvTranslateRequest;

/* Translates to LLVM bitcode. Returns 0 with the bitcode and its size set, or
 * non-zero with *error set (a NUL-terminated text). *error may also be set on
 * success (translator warnings). */
typedef int (*ZemyxSpirvTranslateFn)(const ZemyxSpirvTranslateRequest* request, char** bitcode,
                                     size_t* bitcodeSize, char** error);

/* The specialization constants of a module as (id, size in bytes) pairs,
 * interleaved in *pairs (2 * *count words). Returns 0 or non-zero with *error. */
typedef int (*ZemyxSpirvSpecConstInfoFn)(const void* spirv, size_t spirvSize, uint32_t** pairs,
                                         size_t* count, char** error);

typedef void (*ZemyxSpirvFreeFn)(void* buffer);

#define ZEMYX_SPIRV_EXPORT __attribute__((visibility("default")))

ZEMYX_SPIRV_EXPORT int zemyx_spirv_translate(const ZemyxSpirvTranslateRequest* request, char** bitcode, size_t* bitcodeSize,
                          char** error);
ZEMYX_SPIRV_EXPORT int zemyx_spirv_spec_const_info(const void* spirv, size_t spirvSize, uint32_t** pairs, size_t* count,
                                char** error);
ZEMYX_SPIRV_EXPORT void zemyx_spirv_free(void* buffer);

#ifdef __cplusplus
}
#endif

#endif /* ZEMYX_SPIRV_TRANSLATOR_H */
