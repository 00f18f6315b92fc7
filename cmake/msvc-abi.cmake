# The rest of the Microsoft C++ ABI build (preset windows-i686-msvc), included by the top
# CMakeLists.txt after the framework and the module: both linked with the runtime pieces of
# platform/msvc, the trace subset of cvhost, and the tests of this build, which run under Wine.
cv_msvc_image(corvane)
cv_msvc_image(plaintext)
# The linker map of the module, which the image test reads the vtables from.
target_link_options(plaintext PRIVATE -Wl,/map:${CMAKE_BINARY_DIR}/plaintext.map)

# The tables and the charset detection, as cvhost has them, then the trace subset of cvhost.
include(${CV_SOURCE_ROOT}/tools/cvhost_data.cmake)
add_subdirectory(tools/cvhost_trace)

enable_testing()
add_subdirectory(tests/msvc)
