#!/bin/sh
# Runs clinfo through the system ICD loader with only this build's vendor file
# and checks the platform and device lines it prints.
#   icd_clinfo_check.sh <clinfo> <icd directory>
set -u
clinfo=$1
vendors=$2
out=$(OCL_ICD_VENDORS=$vendors "$clinfo" --raw 2>&1)
status=0

expect() {
    # expect <description> <extended regular expression>
    if ! printf '%s\n' "$out" | grep -Eq -- "$2"; then
        echo "missing: $1 ($2)"
        status=1
    fi
}

expect "one platform" '^#PLATFORMS +1$'
expect "platform name" '^  CL_PLATFORM_NAME +Zemyx\(R\) OpenCL$'
expect "platform vendor" '^  CL_PLATFORM_VENDOR +Zemyx\(R\) Corporation$'
expect "platform version" '^  CL_PLATFORM_VERSION +OpenCL 3\.0 LINUX$'
expect "platform profile" '^  CL_PLATFORM_PROFILE +FULL_PROFILE$'
expect "platform numeric version 3.0.0" '^  CL_PLATFORM_NUMERIC_VERSION +0xc00000$'
expect "ICD suffix" '^  CL_PLATFORM_ICD_SUFFIX_KHR +ZEMYX$'
expect "cl_khr_icd" '^  CL_PLATFORM_EXTENSIONS .*(^| )cl_khr_icd( |$)'
expect "one device" '^\[ZEMYX/\*\] +#DEVICES +1$'
expect "device type" '^\[ZEMYX/0\] +CL_DEVICE_TYPE +CL_DEVICE_TYPE_CPU$'
# The name is the processor's brand string (compared byte-exact by the direct
# link test, which reads it with cpuid); here it must not be empty.
expect "device name" '^\[ZEMYX/0\] +CL_DEVICE_NAME +[^ ]'
expect "device vendor" '^\[ZEMYX/0\] +CL_DEVICE_VENDOR +Zemyx\(R\) Corporation$'
expect "device version" '^\[ZEMYX/0\] +CL_DEVICE_VERSION +OpenCL 3\.0 \(Build 0\)$'
expect "OpenCL C version" '^\[ZEMYX/0\] +CL_DEVICE_OPENCL_C_VERSION +OpenCL C 3\.0 $'
expect "compute units" "^\[ZEMYX/0\] +CL_DEVICE_MAX_COMPUTE_UNITS +$(nproc)\$"
expect "address bits" '^\[ZEMYX/0\] +CL_DEVICE_ADDRESS_BITS +64$'
expect "work-group size" '^\[ZEMYX/0\] +CL_DEVICE_MAX_WORK_GROUP_SIZE +8192$'
expect "IL versions" '^\[ZEMYX/0\] +CL_DEVICE_IL_VERSION +SPIR-V_1\.0 .*SPIR-V_1\.4'

if [ $status -ne 0 ]; then
    echo "---- clinfo output ----"
    printf '%s\n' "$out" | head -80
fi
exit $status
