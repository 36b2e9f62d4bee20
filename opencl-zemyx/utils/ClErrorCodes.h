#pragma once

// Framework-internal result codes. They share the cl_int space with the OpenCL
// codes and sit below every code the OpenCL headers define.

/// Generic framework failure; it has no name of its own.
#define CL_ERR_FAILURE -2800
#define CL_ERR_LOGGER_FAILED -2801
#define CL_ERR_NOT_IMPLEMENTED -2802
#define CL_ERR_NOT_SUPPORTED -2803
#define CL_ERR_INITILIZATION_FAILED -2804
#define CL_ERR_PLATFORM_FAILED -2805
#define CL_ERR_CONTEXT_FAILED -2806
#define CL_ERR_EXECUTION_FAILED -2807
#define CL_ERR_FILE_NOT_EXISTS -2808
#define CL_ERR_KEY_NOT_FOUND -2809
#define CL_ERR_KEY_ALLREADY_EXISTS -2810
#define CL_ERR_LIST_EMPTY -2811
#define CL_ERR_DEVICE_INIT_FAIL -2850
#define CL_ERR_FE_COMPILER_INIT_FAIL -2851
