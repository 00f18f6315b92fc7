# What both host programs build alike, cvhost (tools/CMakeLists.txt) and the Microsoft-ABI
# cvhost.exe (tools/cvhost_trace/, through cmake/msvc-abi.cmake), so that both decode and detect
# character sets with the same data:
# - cvhost_tables: the byte tables of every single-byte catalogue row and of the names the rows
#   give with ByteTable and WithTable (cvhost/decode/single_byte_tables.h, from Perl's Encode
#   module, code page 720 from ICU), the multi-byte tables of the rows that name one with
#   WithMultiByteTable (cvhost/decode/multibyte_tables.h, from Encode and ICU), and those made
#   ready for the decoders' steps (cvhost/decode/multibyte_prepared.h). ICU comes in through its
#   uconv program (Debian package icu-devtools) at build time only.
# - cvhost_detect: which catalogue character set a file's text is in (cvhost/detect/), scored
#   with the character-pair model that scripts/make-detect-model makes, built in as data.
find_program(CV_PERL perl REQUIRED)
find_program(CV_UCONV uconv REQUIRED)
set(cv_generated ${CMAKE_BINARY_DIR}/generated/tools/cvhost)
set(cv_catalogue ${CV_SOURCE_ROOT}/options/catalogue_names.h)
set(cv_decode_dir ${CV_SOURCE_ROOT}/tools/cvhost/decode)
set(cv_byte_tables ${cv_generated}/generated_byte_tables.cc)
# The single-byte sets that the catalogue lacks but the detection names (Candidates() in
# cvhost/detect/charset_detector.cc), by their names in Perl's Encode module.
set(cv_lacking_tables cp866 cp850 tis-620)
add_custom_command(OUTPUT ${cv_byte_tables}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${cv_generated}
  COMMAND ${CV_PERL} ${cv_decode_dir}/make_byte_tables.pl ${cv_byte_tables} ${cv_catalogue}
    ${CV_UCONV} ${cv_lacking_tables}
  DEPENDS ${cv_decode_dir}/make_byte_tables.pl ${cv_catalogue}
  COMMENT "Byte tables from Perl's Encode module and ICU"
  VERBATIM)
set(cv_multibyte_tables ${cv_generated}/generated_multibyte_tables.cc)
add_custom_command(OUTPUT ${cv_multibyte_tables}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${cv_generated}
  COMMAND ${CV_PERL} ${cv_decode_dir}/make_multibyte_tables.pl ${cv_multibyte_tables}
    ${CV_UCONV}
  DEPENDS ${cv_decode_dir}/make_multibyte_tables.pl
  COMMENT "Multi-byte tables from Perl's Encode module and ICU"
  VERBATIM)
add_library(cvhost_tables STATIC
  ${cv_decode_dir}/multibyte_prepared.cc
  ${cv_byte_tables}
  ${cv_multibyte_tables})
target_include_directories(cvhost_tables PUBLIC ${CV_SOURCE_ROOT})
target_link_libraries(cvhost_tables PUBLIC cv_text_facts)
cv_strict(cvhost_tables)

set(cv_charset_model ${cv_generated}/charset_model_bytes.cc)
set(cv_detect_dir ${CV_SOURCE_ROOT}/tools/cvhost/detect)
add_custom_command(OUTPUT ${cv_charset_model}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${cv_generated}
  COMMAND ${CMAKE_COMMAND} -DINPUT=${cv_detect_dir}/charset_model.bin
    -DOUTPUT=${cv_charset_model} -DNAMESPACE=cvhost::detect -DNAME=kCharsetModelBytes
    -P ${CV_SOURCE_ROOT}/cmake/embed-bytes.cmake
  DEPENDS ${cv_detect_dir}/charset_model.bin ${CV_SOURCE_ROOT}/cmake/embed-bytes.cmake
  COMMENT "The charset detector's model as data"
  VERBATIM)
add_library(cvhost_detect STATIC
  ${cv_detect_dir}/charset_detector.cc
  ${cv_detect_dir}/charset_model.cc
  ${cv_charset_model})
target_link_libraries(cvhost_detect PUBLIC cvhost_tables)
cv_strict(cvhost_detect)
