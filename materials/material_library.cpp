// The library of materials on disk: a folder of TOML files, saved all or nothing.
#include "materials/material_library.h"

#include "files/io_error.h"
#include "files/safe_file_writer.h"
#include "files/toml_table.h"
#include "model/error.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace korvex {

namespace {

namespace fs = std::filesystem;

constexpr const char* kExtension = ".toml";

Material eps20() {
    Material m;
    m.name = "EPS 20 kg/m3";
    m.foam = "EPS";
    m.density = 20;
    m.calibrated = false;
    // The kerf every example job has carried: 0.8 mm at 3 mm/s. No strips measured it, so it
    // has no speed range.
    KerfFit fit;
    // At 3 mm/s this gives 0.4 + 1.2 / 3 = 0.8 mm, and at 6 mm/s 0.4 + 1.2 / 6 = 0.6 mm. The other
    // numbers stay 0, by which fitToml knows to write a and b alone.
    fit.a = 0.4;
    fit.b = 1.2;
    m.fit = fit;
    return m;
}

// The name must pass unsafeNameReason before the path is used: joining an absolute name such as
// "/tmp/x" drops the folder altogether.
std::string fileOf(const std::string& folder, const std::string& name) {
    return (fs::path(folder) / (name + kExtension)).string();
}

std::string inLibrary(const std::string& folder) {
    return " in the library (" + folder + ")";
}

// `what` ends the sentence "it cannot be ...", so callers pass a participle such as "renamed".
[[noreturn]] void refuseBuiltIn(const std::string& name, const char* what) {
    throw Error(inQuotes(name) + " is a built-in starting material: it cannot be " + what);
}

// The reasons from unsafeNameReason start with a verb to fit after "it": for "a/b" the message
// ends `it holds a "/"`.
void checkName(const std::string& name, const std::string& folder) {
    const std::string why = unsafeNameReason(name);
    if (!why.empty())
        throw Error(inQuotes(name) + " cannot name a material file in " + folder + ": it " + why);
}

// The error_code overload does not throw, so a path that cannot be examined counts as missing, as
// does a folder of that name.
bool exists(const std::string& path) {
    std::error_code error;
    return fs::is_regular_file(path, error);
}

void makeFolder(const std::string& folder) {
    std::error_code error;
    // A folder that is already there is no error, so callers need not look first.
    fs::create_directories(folder, error);
    if (error)
        throwIoError(error.value(), folder);
}

// The file's name overrides the `name` key inside it. A file copied by hand under another name is
// thus listed, found and deleted by the name it has on disk.
Material readNamed(const std::string& path, const std::string& name) {
    Material m = readMaterial(path);
    m.name = name;
    return m;
}

} // namespace

std::string materialFolder() {
    const char* data = std::getenv("XDG_DATA_HOME");
    // Testing the first character covers the empty value as well, whose first character is the
    // terminating zero.
    if (data && data[0] == '/')
        return (fs::path(data) / "korvex" / "materials").string();
    const char* home = std::getenv("HOME");
    if (!home || !*home)
        throw Error("No folder for the library of materials: neither XDG_DATA_HOME nor HOME is "
                    "set");
    return (fs::path(home) / ".local" / "share" / "korvex" / "materials").string();
}

const std::vector<Material>& builtInMaterials() {
    // Built once, at the first call, and kept until the program ends, so references to the list
    // stay valid.
    static const std::vector<Material> materials{eps20()};
    return materials;
}

bool isBuiltInMaterial(const std::string& name) {
    const auto& all = builtInMaterials();
    return std::any_of(all.begin(), all.end(), [&](const Material& m) { return m.name == name; });
}

// The empty case has to come first, since front() is undefined on an empty string. The limit of
// 250 bytes leaves room for the 5 of ".toml", and refusing a leading "." also rules out "." and
// "..".
std::string unsafeNameReason(const std::string& name) {
    if (name.empty())
        return "is empty";
    if (name.find('/') != std::string::npos)
        return "holds a \"/\"";
    if (name.front() == '.')
        return "begins with \".\"";
    if (std::any_of(name.begin(), name.end(), [](char c) {
            // Where char is signed, bytes of UTF-8 letters are negative and would count as below
            // 0x20. The cast keeps names such as "é" allowed.
            const auto u = static_cast<unsigned char>(c);
            return u < 0x20 || u == 0x7F;
        }))
        return "holds a control character";
    // NAME.toml within the 255 bytes a file name may have.
    if (name.size() > 250)
        return "is longer than 250 bytes";
    return {};
}

std::vector<Material> listMaterials() {
    const std::string folder = materialFolder();
    std::vector<Material> out = builtInMaterials();
    std::error_code error;
    // A failed check also gives false here, so the built-in materials are then returned alone.
    if (!fs::exists(folder, error))
        return out;
    fs::directory_iterator entries(folder, error);
    if (error)
        throwIoError(error.value(), folder);
    for (const fs::directory_entry& entry : entries) {
        const fs::path& path = entry.path();
        // stem removes the last extension only: "EPS 20.5.toml" gives "EPS 20.5".
        const std::string name = path.stem().string();
        // Other files are passed over silently. Names findMaterial would not look up in the folder
        // are skipped too, so the list offers none of them.
        if (path.extension() != kExtension || !unsafeNameReason(name).empty() ||
            !entry.is_regular_file(error))
            continue;
        out.push_back(readNamed(path.string(), name));
    }
    // Names compare byte by byte, so capitals come before small letters: "XPS" before "eps".
    std::sort(out.begin(), out.end(),
              [](const Material& a, const Material& b) { return a.name < b.name; });
    return out;
}

std::optional<Material> findMaterial(const std::string& name) {
    // An unsafe name never reaches the disk and is no error here: it falls through to the built-in
    // materials and then to nothing.
    if (unsafeNameReason(name).empty()) {
        const std::string path = fileOf(materialFolder(), name);
        if (exists(path))
            return readNamed(path, name);
    }
    for (const Material& m : builtInMaterials())
        if (m.name == name)
            return m;
    return std::nullopt;
}

// Both refusals come before makeFolder, so a refused name leaves no new folder behind. Unlike
// renameMaterial, this does not ask whether the name is already taken.
void saveMaterial(const Material& material) {
    const std::string folder = materialFolder();
    if (isBuiltInMaterial(material.name))
        refuseBuiltIn(material.name, "saved over");
    checkName(material.name, folder);
    makeFolder(folder);
    writeWholeFile(fileOf(folder, material.name), materialToml(material));
}

void renameMaterial(const std::string& from, const std::string& to) {
    const std::string folder = materialFolder();
    if (isBuiltInMaterial(from))
        refuseBuiltIn(from, "renamed");
    const std::string source = fileOf(folder, from);
    // An unsafe name is reported as missing, and the order of the tests keeps its path from being
    // looked up.
    if (!unsafeNameReason(from).empty() || !exists(source))
        throw Error("No material " + inQuotes(from) + inLibrary(folder));
    if (isBuiltInMaterial(to))
        throw Error(inQuotes(to) + " is the name of a built-in starting material");
    checkName(to, folder);
    // Renaming a material to its own name ends here as well, since its file exists. Without this
    // test the remove below would delete the file just written.
    if (exists(fileOf(folder, to)))
        throw Error("A material " + inQuotes(to) + " is already" + inLibrary(folder));
    Material m = readNamed(source, from);
    m.name = to;
    // The new file is written before the old one is removed, so a failed write leaves the material
    // under its old name. If the removal fails, both files remain and the error names the old one.
    // The text is made afresh by materialToml, so comments added by hand are not carried over.
    writeWholeFile(fileOf(folder, to), materialToml(m));
    if (std::remove(source.c_str()) != 0)
        throwIoError(errno, source);
}

void deleteMaterial(const std::string& name) {
    const std::string folder = materialFolder();
    if (isBuiltInMaterial(name))
        refuseBuiltIn(name, "deleted");
    const std::string path = fileOf(folder, name);
    if (!unsafeNameReason(name).empty() || !exists(path))
        throw Error("No material " + inQuotes(name) + inLibrary(folder));
    // errno is read straight after the failed remove, before another call can change it.
    if (std::remove(path.c_str()) != 0)
        throwIoError(errno, path);
}

} // namespace korvex
