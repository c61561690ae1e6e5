# The shader language's front end, part of the shaders target: the scanner
# and the grammar are generated at build time by Debian's flex and bison
# (generated files are never committed). Included by Runtime/Shaders, since
# a generated source only builds in the folder that makes its target.
find_package(FLEX 2.6 REQUIRED)
find_package(BISON 3.5 REQUIRED)

set(shaderkit_dir "${CMAKE_CURRENT_LIST_DIR}")
set(generated "${CMAKE_CURRENT_BINARY_DIR}/ShaderLanguage")
file(MAKE_DIRECTORY "${generated}")
# Bison's C skeleton keeps the grammar's limits by default: a stack of 200
# entries growing to 10,000, "syntax error" and "memory exhausted".
BISON_TARGET(ShaderParser "${shaderkit_dir}/ShaderParser.y" "${generated}/ShaderParser.cpp"
    DEFINES_FILE "${generated}/ShaderParser.hpp")
FLEX_TARGET(ShaderLexer "${shaderkit_dir}/ShaderLexer.l" "${generated}/ShaderLexer.cpp")
ADD_FLEX_BISON_DEPENDENCY(ShaderLexer ShaderParser)

target_sources(shaders PRIVATE
    "${shaderkit_dir}/ParserObjects.cpp"
    "${shaderkit_dir}/ShaderLanguage.cpp"
    ${BISON_ShaderParser_OUTPUTS}
    ${FLEX_ShaderLexer_OUTPUTS})
target_include_directories(shaders PRIVATE "${generated}")
# The generators' own code compares signed with unsigned sizes and keeps
# helpers a scanner may not use.
set_source_files_properties(${BISON_ShaderParser_OUTPUTS} ${FLEX_ShaderLexer_OUTPUTS}
    PROPERTIES COMPILE_OPTIONS "-Wno-sign-compare;-Wno-unused-function")
