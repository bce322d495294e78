# Writes the built-in machine profiles' TOML files into a C++ source as byte arrays, so the
# program carries the files' exact text (comments included) and no copy of it is kept by hand.
# Called with -DOUTPUT=file.cpp -DPROFILE_DIR=folder -DNAMES=name,name,... (in listing order).

string(REPLACE "," ";" names "${NAMES}")
set(arrays "")
set(entries "")
foreach(name IN LISTS names)
  file(READ "${PROFILE_DIR}/${name}.toml" bytes HEX)
  string(LENGTH "${bytes}" hexLength)
  math(EXPR size "${hexLength} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "'\\\\x\\1'," bytes "${bytes}")
  string(MAKE_C_IDENTIFIER "${name}" id)
  string(APPEND arrays "const char k_${id}[] = {${bytes}};\n")
  string(APPEND entries "    {\"${name}\", std::string_view(k_${id}, ${size})},\n")
endforeach()

set(text "// Generated from machine/profiles/*.toml by machine/embed_profiles.cmake; do not edit.
#include \"machine/machine_profile_embedded.h\"

namespace korvex::detail {

namespace {
${arrays}} // namespace

const std::vector<EmbeddedProfile>& embeddedProfiles() {
    static const std::vector<EmbeddedProfile> profiles{
${entries}    };
    return profiles;
}

} // namespace korvex::detail
")

# Rewritten only when it changes, so an unchanged profile set does not rebuild the core.
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" old)
endif()
if(NOT old STREQUAL text)
  file(WRITE "${OUTPUT}" "${text}")
endif()
