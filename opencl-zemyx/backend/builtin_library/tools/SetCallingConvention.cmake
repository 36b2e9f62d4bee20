# Gives every function defined in an LLVM IR text file whose name begins with
# PREFIX the calling convention number CONVENTION.
#   cmake -DIR_FILE=<file.ll> -DCONVENTION=<n> -DPREFIX=<text> -P SetCallingConvention.cmake
file(READ ${IR_FILE} ir)
string(REGEX REPLACE "\ndefine ([^@\n]*@${PREFIX})" "\ndefine cc${CONVENTION} \\1" ir "${ir}")
file(WRITE ${IR_FILE} "${ir}")
