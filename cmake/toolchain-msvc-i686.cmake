# Cross-compiles for 32-bit Windows in the Microsoft C++ ABI (one scalar deleting destructor
# per vtable, MSVC name decoration, __thiscall, MSVC exception handling with SafeSEH tables)
# with Debian's clang and lld-link. C headers are Wine's msvcrt and Windows headers
# (libwine-dev:i386), C++ headers the header-only parts of Debian's libc++ (libc++-14-dev); the
# programs run against Wine's ucrtbase.dll and vcruntime140.dll (wine32:i386). What the
# compiler's static runtime would add lives in platform/msvc/. Programs run under Wine, which
# ctest uses as the emulator.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR X86)

set(CV_MSVC_ABI ON CACHE BOOL "Build in the Microsoft C++ ABI" FORCE)

set(CV_MSVC_TARGET i686-pc-windows-msvc)
set(CMAKE_C_COMPILER clang-14)
set(CMAKE_CXX_COMPILER clang++-14)
set(CMAKE_C_COMPILER_TARGET ${CV_MSVC_TARGET})
set(CMAKE_CXX_COMPILER_TARGET ${CV_MSVC_TARGET})
set(CMAKE_ASM_COMPILER clang-14)
set(CMAKE_ASM_COMPILER_TARGET ${CV_MSVC_TARGET})
set(CMAKE_RC_COMPILER llvm-rc-14)
set(CMAKE_LINKER lld-link-14)
set(CMAKE_AR llvm-ar-14)
set(CMAKE_RANLIB llvm-ranlib-14)
set(CV_DLLTOOL llvm-dlltool-14)

set(CV_WINE_INCLUDE /usr/include/wine/wine CACHE PATH "Wine's msvcrt and Windows headers")
set(CV_LIBCXX_INCLUDE /usr/lib/llvm-14/include/c++/v1 CACHE PATH "libc++ headers")

# Wine's winnt.h defines, on i386, functions under the names of clang's builtin Interlocked
# intrinsics; they get names of their own.
set(cv_renamed "")
foreach(name _InterlockedAnd64 _InterlockedCompareExchangePointer _InterlockedDecrement64
    _InterlockedExchangeAdd64 _InterlockedExchangePointer _InterlockedIncrement64
    _InterlockedOr64 _InterlockedXor64)
  string(APPEND cv_renamed " -D${name}=cv_wine${name}")
endforeach()

# Static locals are initialised without the runtime's thread-safe guard, which needs pieces of
# the static runtime (and thread-local storage in every image) that this build does not have;
# the module's one such local (the normaliser's path) computes the same value in any thread.
# libc++ is used header-only: no auto-linking of its library, its own exception classes (whose
# few out-of-line members platform/msvc defines), no extern templates to resolve.
set(cv_flags "-fms-extensions -fms-compatibility -fms-compatibility-version=19.29 -nostdlibinc \
-isystem ${CMAKE_CURRENT_LIST_DIR}/../platform/msvc/include \
-isystem ${CV_WINE_INCLUDE}/msvcrt -isystem ${CV_WINE_INCLUDE}/windows \
-fno-threadsafe-statics -DWINE_UNICODE_NATIVE -D_CRT_SECURE_NO_WARNINGS ${cv_renamed}")
set(CMAKE_C_FLAGS_INIT "${cv_flags}")
set(CMAKE_CXX_FLAGS_INIT "-fexceptions -fcxx-exceptions -nostdinc++ -isystem ${CV_LIBCXX_INCLUDE} \
${cv_flags} -D_LIBCPP_NO_VCRUNTIME -D_LIBCPP_DISABLE_VISIBILITY_ANNOTATIONS \
-D_LIBCPP_NO_AUTO_LINK -D_LIBCPP_DISABLE_EXTERN_TEMPLATE")
set(CMAKE_RC_FLAGS_INIT "-I ${CMAKE_CURRENT_LIST_DIR}/../platform/msvc/include \
-I ${CV_WINE_INCLUDE}/windows -I ${CV_WINE_INCLUDE}/msvcrt")

# Link with lld-link through the clang driver, with no default libraries: every import comes
# from the import libraries that platform/msvc makes, and the SafeSEH table is required.
set(cv_link "-fuse-ld=lld -nostdlib -Wl,/nodefaultlib -Wl,/safeseh -Wl,/errorlimit:0")
set(CMAKE_EXE_LINKER_FLAGS_INIT "${cv_link}")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "${cv_link}")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "${cv_link}")
set(CMAKE_C_STANDARD_LIBRARIES "" CACHE STRING "" FORCE)
set(CMAKE_CXX_STANDARD_LIBRARIES "" CACHE STRING "" FORCE)
# No runtime-library selection flags (-D_DLL, --dependent-lib=msvcrt): the runtime is chosen
# by the import libraries.
set(CMAKE_MSVC_RUNTIME_LIBRARY "")

set(CMAKE_FIND_ROOT_PATH /nonexistent)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

# Programs run under Wine through a wrapper that fails the run when Wine bound one of an image's
# imports to a stub (tests/msvc/wine_no_stubs.py).
find_program(CV_WINE wine)
if(CV_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../tests/msvc/wine_no_stubs.py)
endif()
