// What Windows reads from the built executable before it starts it: the
// manifest, resource type 24 (RT_MANIFEST) with id 1.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "windows/wine_paths.h"

namespace docroot::testing {
namespace {

std::string embeddedManifest(const std::string& exe) {
    const HMODULE module =
        ::LoadLibraryExA(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    if (module == nullptr) {
        return "cannot load " + exe;
    }
    std::string manifest;
    if (const HRSRC found = ::FindResourceA(module, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24))) {
        if (const HGLOBAL loaded = ::LoadResource(module, found)) {
            manifest.assign(static_cast<const char*>(::LockResource(loaded)), ::SizeofResource(module, found));
        }
    }
    ::FreeLibrary(module);
    return manifest;
}

TEST(Manifest, AsksForAdministratorRightsWithoutUiAccess) {
    const std::string manifest = embeddedManifest(windowsPath(DOCROOT_SWITCH_EXE));
    const std::string level = "<requestedExecutionLevel level=\"requireAdministrator\" uiAccess=\"false\"/>";
    EXPECT_NE(manifest.find(level), std::string::npos) << manifest;
    EXPECT_EQ(manifest.find("requestedExecutionLevel"), manifest.rfind("requestedExecutionLevel"))
        << "more than one level: " << manifest;
    EXPECT_TRUE(manifest.starts_with("<?xml")) << manifest;
}

// Windows takes paths and text in UTF-8 through every "A" function, and paths
// past 260 characters where the machine allows them.
TEST(Manifest, DeclaresTheUtf8CodePageAndLongPaths) {
    const std::string manifest = embeddedManifest(windowsPath(DOCROOT_SWITCH_EXE));
    const std::string settings = "<windowsSettings>";
    const std::string codePage =
        "<activeCodePage xmlns=\"http://schemas.microsoft.com/SMI/2019/WindowsSettings\">UTF-8</activeCodePage>";
    const std::string longPaths =
        "<longPathAware xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">true</longPathAware>";
    const auto inSettings = [&](const std::string& element) {
        const auto at = manifest.find(element);
        return at != std::string::npos && manifest.rfind(settings, at) != std::string::npos &&
               manifest.find("</windowsSettings>", at) != std::string::npos;
    };
    EXPECT_TRUE(inSettings(codePage)) << manifest;
    EXPECT_TRUE(inSettings(longPaths)) << manifest;
    EXPECT_NE(manifest.find("<application xmlns=\"urn:schemas-microsoft-com:asm.v3\">"), std::string::npos) << manifest;
}

}  // namespace
}  // namespace docroot::testing
