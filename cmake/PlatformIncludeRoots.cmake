# Include roots of the platform layer.
#
# A platform library never sees src/: each one gets an include root of its
# own in the build tree, holding nothing but a link to its own folder, so
# that "platform/<module>/..." resolves there and nothing else does. A root
# is exported PUBLIC, so a library sees exactly its own headers and those of
# the libraries on its link line: an include of game/..., or of a module it
# does not link, fails to compile.

# Gives `target` the root `include/<root>` in which `platform/<path>` links
# to src/platform/<path> (a module folder, or a single header).
function(vayle_platform_include_root target root path)
  set(dir ${CMAKE_BINARY_DIR}/include/${root})
  get_filename_component(linkDir ${dir}/platform/${path} DIRECTORY)
  file(MAKE_DIRECTORY ${linkDir})
  file(CREATE_LINK ${CMAKE_SOURCE_DIR}/src/platform/${path} ${dir}/platform/${path} SYMBOLIC)
  target_include_directories(${target} PUBLIC $<BUILD_INTERFACE:${dir}>)
endfunction()

# A test that compiles a one-line file including `header` with the include
# path of `target` and passes only when the compiler cannot find the header.
function(vayle_add_unseen_header_test target header)
  string(MAKE_C_IDENTIFIER "${header}" id)
  set(probe ${CMAKE_BINARY_DIR}/layer-probes/${target}_${id}.cpp)
  file(WRITE ${probe} "#include \"${header}\"\n")
  set(includes "$<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>")
  add_test(NAME LayerRule.${target}_cannot_see_${id}
           COMMAND ${CMAKE_CXX_COMPILER} -std=c++20 -fsyntax-only "$<$<BOOL:${includes}>:-I$<JOIN:${includes},;-I>>"
                   ${probe}
           COMMAND_EXPAND_LISTS)
  string(REPLACE "." "\\." pattern "${header}")
  set_tests_properties(LayerRule.${target}_cannot_see_${id} PROPERTIES
                       PASS_REGULAR_EXPRESSION "${pattern}(: No such file|' file not found)")
endfunction()
