// URL-scheme registration in the current user's class registrations: three values under
// HKEY_CURRENT_USER\Software\Classes\<scheme>, written in full at every call. No administrator rights.
#include "platform/services.hpp"

#include <windows.h>

namespace pelmora::platform {

namespace {

// Creates or opens the key, sets one string value (nullptr: the default value) and closes the key.
bool setStringValue(const std::wstring& keyPath, const wchar_t* name, const std::wstring& data) {
    HKEY key = nullptr;
    if (::RegCreateKeyExW(HKEY_CURRENT_USER, keyPath.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE,
                          nullptr, &key, nullptr) != ERROR_SUCCESS)
        return false;
    const DWORD bytes = static_cast<DWORD>((data.size() + 1) * sizeof(wchar_t));
    const LSTATUS status =
        ::RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(data.c_str()), bytes);
    ::RegCloseKey(key);
    return status == ERROR_SUCCESS;
}

}  // namespace

bool registerUrlScheme(std::string_view scheme, std::string_view displayName, std::string_view executable) {
    if (executable.empty()) return false;
    const std::wstring keyPath = L"Software\\Classes\\" + utf8ToWide(scheme);
    const std::wstring description = L"URL:" + utf8ToWide(displayName);
    const std::wstring command = L"\"" + utf8ToWide(executable) + L"\" \"%1\"";
    return setStringValue(keyPath, nullptr, description) && setStringValue(keyPath, L"URL Protocol", L"") &&
           setStringValue(keyPath + L"\\shell\\open\\command", nullptr, command);
}

}  // namespace pelmora::platform
