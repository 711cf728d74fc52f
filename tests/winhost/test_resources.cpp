// What Windows reads from kelm_pro.exe itself: version strings, icon and manifest.

#include "harness.h"
#include "hostinfo.h"
#include "support.h"

#include <windows.h>

#include <string>
#include <vector>

namespace {

std::wstring programPath()
{
    return hosttest::programFolder() + L"\\kelm_pro.exe";
}

// The query's 040904e4 is language 0x0409 and code page 0x04e4, which is 1252: the same pair the
// Translation check below expects. A string that isn't there becomes "(missing)", so the
// comparison fails with a readable value.
std::wstring versionString(const std::vector<BYTE> &info, const wchar_t *name)
{
    void *value = nullptr;
    UINT length = 0;
    const std::wstring query = std::wstring(L"\\StringFileInfo\\040904e4\\") + name;
    if (!VerQueryValueW(info.data(), query.c_str(), &value, &length) || length == 0)
        return L"(missing)";
    return std::wstring(static_cast<const wchar_t *>(value));
}

// Widens character by character, which is right for ASCII only.
std::wstring wide(const char *ascii)
{
    return std::wstring(ascii, ascii + std::char_traits<char>::length(ascii));
}

} // namespace

HOST_TEST(resources, versionResourceComesFromTheOneVersionSource)
{
    const std::wstring path = programPath();
    const DWORD size = GetFileVersionInfoSizeW(path.c_str(), nullptr);
    // Zero would mean that the program has no version resource or can't be read.
    REQUIRE(size > 0);
    std::vector<BYTE> info(size);
    REQUIRE(GetFileVersionInfoW(path.c_str(), 0, size, info.data()));

    // The data folder is named after these two, on Linux through hostinfo.h.
    CHECK_EQ(versionString(info, L"CompanyName"), wide(KELM_COMPANY_NAME));
    CHECK_EQ(versionString(info, L"ProductName"), wide(KELM_PRODUCT_NAME));
    CHECK_EQ(versionString(info, L"ProductName"), std::wstring(L"kelm_pro"));
    CHECK_EQ(versionString(info, L"FileDescription"), std::wstring(L"kelm_pro"));
    CHECK_EQ(versionString(info, L"InternalName"), std::wstring(L"kelm_pro"));
    CHECK_EQ(versionString(info, L"OriginalFilename"), std::wstring(L"kelm_pro.exe"));
    CHECK_EQ(versionString(info, L"FileVersion"), std::wstring(L"4.0.2+1"));
    CHECK_EQ(versionString(info, L"ProductVersion"), wide(KELM_HOST_VERSION));
    CHECK_EQ(versionString(info, L"LegalCopyright"), wide(KELM_HOST_LEGAL_COPYRIGHT));

    VS_FIXEDFILEINFO *fixed = nullptr;
    UINT length = 0;
    REQUIRE(VerQueryValueW(info.data(), L"\\", reinterpret_cast<void **>(&fixed), &length));
    CHECK_EQ(fixed->dwFileVersionMS, DWORD(MAKELONG(0, 4)));
    CHECK_EQ(fixed->dwFileVersionLS, DWORD(MAKELONG(1, 2)));
    CHECK_EQ(fixed->dwProductVersionMS, DWORD(MAKELONG(0, 4)));
    CHECK_EQ(fixed->dwProductVersionLS, DWORD(MAKELONG(1, 2)));

    // Translation is a list of such pairs, and the first one is checked. The pointer leads into
    // info, which has to outlive it.
    struct Translation {
        WORD language;
        WORD codePage;
    } *translation = nullptr;
    REQUIRE(VerQueryValueW(info.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void **>(&translation), &length));
    CHECK_EQ(translation->language, WORD(0x0409));
    CHECK_EQ(translation->codePage, WORD(1252));
}

HOST_TEST(resources, iconAndManifest)
{
    // Mapped for its resources only: none of the program's code runs and its imports aren't
    // loaded.
    HMODULE program = LoadLibraryExW(programPath().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    REQUIRE(program);

    // Icon group 101: one 256 x 256 image of 32 bits.
    HRSRC group = FindResourceW(program, MAKEINTRESOURCEW(101), RT_GROUP_ICON);
    REQUIRE(group);
    const auto *directory = static_cast<const BYTE *>(LockResource(LoadResource(program, group)));
    REQUIRE(directory);
    // The header is three words, reserved, type and count, so the count lies at byte 4 and the
    // first entry at byte 6.
    const WORD count = *reinterpret_cast<const WORD *>(directory + 4);
    CHECK_EQ(count, WORD(1));
    const BYTE *entry = directory + 6; // width, height, colours, reserved, planes, bits, size, id
    CHECK_EQ(int(entry[0]), 0);        // 0 stands for 256
    CHECK_EQ(int(entry[1]), 0);
    // Four single bytes and the planes word come first, which puts the bits per pixel at byte 6 of
    // the entry.
    CHECK_EQ(*reinterpret_cast<const WORD *>(entry + 6), WORD(32));

    // Type 24 is RT_MANIFEST, and number 1 is where Windows looks for the manifest of an
    // executable.
    HRSRC manifestResource = FindResourceW(program, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    REQUIRE(manifestResource);
    const char *text = static_cast<const char *>(LockResource(LoadResource(program, manifestResource)));
    // The resource has no terminating zero, so its length comes from SizeofResource.
    const std::string manifest(text, SizeofResource(program, manifestResource));
    CHECK(manifest.find("<dpiAwareness xmlns=\"http://schemas.microsoft.com/SMI/2016/WindowsSettings\">PerMonitorV2</dpiAwareness>") != std::string::npos);
    CHECK(manifest.find("level=\"asInvoker\" uiAccess=\"false\"") != std::string::npos);
    CHECK(manifest.find("{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}") != std::string::npos);
    // Only now, since the pointers from LockResource lead into the mapped file.
    FreeLibrary(program);
}
