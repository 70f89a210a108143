// The Windows services as a user of the client meets them: the registry values of the URL scheme, the
// data directory under APPDATA (with accents in the path), the locale, the program path, the filter of
// the ROOT store and the start of the socket library from several threads.
#include "platform/services.hpp"
#include "platform/sockets.hpp"
#include "platform/windows/services_internal.hpp"

#include <gtest/gtest.h>

#include <windows.h>
#include <wincrypt.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace pp = pelmora::platform;
namespace fs = std::filesystem;

namespace {

// A name no other test (nor another run) uses: tests under wine share one registry and one APPDATA.
std::wstring uniqueName(const wchar_t* prefix) {
    std::array<std::uint8_t, 8> bytes{};
    pp::randomBytes(bytes);
    // The eight bytes become one number written in decimal, so the name adds only digits to the
    // prefix and suits both a registry key and a folder.
    return prefix + std::to_wstring(pp::u64FromBigEndian(bytes));
}

std::optional<std::wstring> readString(const std::wstring& key, const wchar_t* name) {
    DWORD type = 0;
    DWORD size = 0;
    // The first call accepts any type and only measures, so a value of the wrong type can be told
    // from REG_SZ before anything is read.
    if (::RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name, RRF_RT_ANY, &type, nullptr, &size) != ERROR_SUCCESS)
        return std::nullopt;
    if (type != REG_SZ) return std::nullopt;
    std::wstring value(size / sizeof(wchar_t), L'\0');
    if (::RegGetValueW(HKEY_CURRENT_USER, key.c_str(), name, RRF_RT_REG_SZ, &type, value.data(), &size) !=
        ERROR_SUCCESS)
        return std::nullopt;
    // The size is in bytes and includes the NUL: "URL:Pelmora" has 11 characters and takes 24
    // bytes, so 12 characters remain here and the loop below strips the last. An empty value ends
    // as an empty string, distinct from the nullopt of a missing one.
    value.resize(size / sizeof(wchar_t));
    while (!value.empty() && value.back() == L'\0') value.pop_back();
    return value;
}

bool keyExists(const std::wstring& key) {
    HKEY handle = nullptr;
    // Opening, unlike creating, leaves the registry as it was, so the check cannot bring the key
    // into being.
    if (::RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_READ, &handle) != ERROR_SUCCESS) return false;
    ::RegCloseKey(handle);
    return true;
}

// A fresh folder below the temporary directory, removed at the end, and APPDATA and the working
// directory restored.
class WindowsDataDir : public ::testing::Test {
protected:
    fs::path root;

    void SetUp() override {
        root = fs::temp_directory_path() / uniqueName(L"pelmora-win-");
        fs::create_directories(root);
        // Saved because a test moves the working directory into root.
        savedCwd_ = fs::current_path();
        const DWORD needed = ::GetEnvironmentVariableW(L"APPDATA", nullptr, 0);
        if (needed > 0) {
            std::wstring value(needed, L'\0');
            value.resize(::GetEnvironmentVariableW(L"APPDATA", value.data(), needed));
            // Stays without a value when APPDATA was unset, so that TearDown removes the variable
            // again instead of setting it to an empty text.
            savedAppData_ = value;
        }
        // appDataDir looks at the override first, so one left over from another test would hide
        // APPDATA.
        pp::setDataDirOverride("");
    }
    void TearDown() override {
        pp::setDataDirOverride("");
        // The working directory has to leave root before the removal below, because Windows does
        // not delete a directory that a process is using as its current one.
        fs::current_path(savedCwd_);
        ::SetEnvironmentVariableW(L"APPDATA", savedAppData_ ? savedAppData_->c_str() : nullptr);
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

private:
    fs::path savedCwd_;
    std::optional<std::wstring> savedAppData_;
};

}  // namespace

// Registers under a scheme name of its own, reads the values back through the registry and deletes
// the whole key afterwards, so real registrations are not touched.
TEST(WindowsUrlScheme, WritesExactlyTheThreeValues) {
    const std::wstring scheme = uniqueName(L"pelmoratest");
    const std::wstring key = L"Software\\Classes\\" + scheme;
    // The bytes c3 b4 are the UTF-8 form of U+00F4; the wide text expected below shows that the
    // path was converted as UTF-8 and not through the ANSI code page.
    const std::string exe = "C:\\Program Files\\Pelm\xc3\xb4ra\\pelmora-client.exe";

    EXPECT_FALSE(pp::registerUrlScheme(pp::wideToUtf8(scheme), "Pelmora", ""));
    EXPECT_FALSE(keyExists(key));  // nothing written for an empty path

    for (int round = 0; round < 2; ++round) {  // a second call leaves the same values
        ASSERT_TRUE(pp::registerUrlScheme(pp::wideToUtf8(scheme), "Pelmora", exe));
        EXPECT_EQ(readString(key, nullptr), L"URL:Pelmora");
        // An empty string here also proves that the value exists, since readString gives nullopt
        // for a missing one.
        EXPECT_EQ(readString(key, L"URL Protocol"), L"");
        // The quotes hold the path together despite the space in "Program Files", and "%1" is the
        // place where Windows puts the opened link.
        EXPECT_EQ(readString(key + L"\\shell\\open\\command", nullptr),
                  L"\"C:\\Program Files\\Pelm\u00f4ra\\pelmora-client.exe\" \"%1\"");
    }
    ::RegDeleteTreeW(HKEY_CURRENT_USER, key.c_str());
}

// Goes through the three sources of the data directory in turn: APPDATA, the working directory
// when APPDATA is unset, and the override, which wins over both.
TEST_F(WindowsDataDir, AppDataWithAccentsUnsetAndOverride) {
    const fs::path appData = root / L"Donn\u00e9es-Zo\u00e9";
    fs::create_directories(appData);
    ASSERT_TRUE(::SetEnvironmentVariableW(L"APPDATA", appData.wstring().c_str()));

    const std::string folder = pp::appDataDir("pelmora");
    EXPECT_EQ(folder, pp::pathToUtf8(appData) + "\\pelmora");
    EXPECT_TRUE(fs::is_directory(appData / L"pelmora"));
    {
        std::ofstream out(pp::pathFromUtf8(folder + "/settings.ini"), std::ios::binary);
        out << "language=fr\n";
    }
    // The file was written through the path helpers and is looked up with a wide Windows call, so
    // a name garbled on the way would land elsewhere and not be found.
    WIN32_FIND_DATAW found{};
    const std::wstring pattern = (appData / L"pelmora" / L"settings.ini").wstring();
    HANDLE search = ::FindFirstFileW(pattern.c_str(), &found);
    ASSERT_NE(search, INVALID_HANDLE_VALUE) << "the file is not under the accented folder";
    EXPECT_EQ(std::wstring(found.cFileName), L"settings.ini");
    ::FindClose(search);

    ASSERT_TRUE(::SetEnvironmentVariableW(L"APPDATA", nullptr));
    // The fallback is relative to the working directory, so moving into root first lets TearDown
    // remove the folder it creates.
    fs::current_path(root);
    EXPECT_EQ(pp::appDataDir("pelmora"), ".\\pelmora");
    EXPECT_TRUE(fs::is_directory(root / "pelmora"));

    const std::string chosen = pp::pathToUtf8(root / L"choisi-\u00e9t\u00e9" / "deeper");
    pp::setDataDirOverride(chosen);
    // The override is used as it stands, without the application name, so two different names give
    // the same folder. Both levels of it are missing beforehand, which also checks that parents
    // are created.
    EXPECT_EQ(pp::appDataDir("pelmora"), chosen);
    EXPECT_EQ(pp::appDataDir("other"), chosen);
    EXPECT_TRUE(fs::is_directory(pp::pathFromUtf8(chosen)));
}

TEST(WindowsText, ConversionsRoundTrip) {
    EXPECT_EQ(pp::wideToUtf8(L""), "");
    EXPECT_EQ(pp::utf8ToWide(""), L"");
    // Covers UTF-8 sequences of one to four bytes: plain letters, the accented e, the euro sign
    // and a character beyond U+FFFF, which takes two UTF-16 units.
    EXPECT_EQ(pp::wideToUtf8(L"H\u00e9l\u00e8ne \u20ac \U0001F3B2"), "H\xc3\xa9l\xc3\xa8ne \xe2\x82\xac \xf0\x9f\x8e\xb2");
    EXPECT_EQ(pp::utf8ToWide("H\xc3\xa9l\xc3\xa8ne \xe2\x82\xac \xf0\x9f\x8e\xb2"), L"H\u00e9l\u00e8ne \u20ac \U0001F3B2");
    // The literal is split after \xff because the b would otherwise be read as another hexadecimal
    // digit.
    EXPECT_EQ(pp::utf8ToWide("a\xff" "b"), L"a\ufffd" L"b");  // replaced as the system does
}

// Runs on its own with LC_ALL set (see the CMake file); the run among the others has no say.
TEST(WindowsLocale, FollowsTheEnvironmentWineStartsWith) {
    const char* expected = std::getenv("PELMORA_EXPECT_LOCALE");
    if (expected == nullptr) GTEST_SKIP() << "needs the environment of its own test entry";
    EXPECT_EQ(pp::userLocale(), expected);
}

TEST(WindowsExecutablePath, NamesThisProgramAndNeverCutsAPath) {
    const fs::path path = pp::pathFromUtf8(pp::executablePath());
    EXPECT_TRUE(path.is_absolute());
    EXPECT_EQ(path.filename(), "pelmora_platform_test.exe");
    EXPECT_TRUE(fs::is_regular_file(path));

    struct Case {
        std::uint32_t pathLength;
        bool whole;
    };
    // ModuleNameSource is a plain function pointer, so the fake cannot capture anything; the
    // length it plays and the sizes it was asked for are static instead.
    static std::uint32_t length = 0;
    static std::vector<std::uint32_t> sizes;
    const auto fake = [](wchar_t* buffer, std::uint32_t size) -> std::uint32_t {
        sizes.push_back(size);
        // Behaves like GetModuleFileNameW on a short buffer: size - 1 characters and a NUL are
        // written, and size itself is returned.
        const std::uint32_t written = length < size ? length : size - 1;
        for (std::uint32_t i = 0; i < written; ++i) buffer[i] = i == 0 ? L'C' : L'x';
        buffer[written] = L'\0';
        return length < size ? length : size;  // size itself: cut
    };
    // The lengths sit on both sides of each edge: 1039 fits the first buffer and 1040 does not,
    // 32767 is the longest that fits the largest buffer beside its NUL, and 32768 has to give an
    // empty result.
    for (const Case c : {Case{20, true}, Case{1039, true}, Case{1040, true}, Case{2000, true}, Case{32767, true},
                         Case{32768, false}, Case{40000, false}}) {
        SCOPED_TRACE(c.pathLength);
        length = c.pathLength;
        sizes.clear();
        const std::string result = pp::modulePathFrom(fake);
        EXPECT_EQ(result.size(), c.whole ? c.pathLength : 0u);
        EXPECT_LE(sizes.back(), pp::kModulePathLimit);
    }
    // A source that returns 0 stands for a failed call, which must end the search at once.
    length = 0;
    EXPECT_EQ(pp::modulePathFrom(fake), "");
}

TEST(WindowsCertificates, OnlyPlainX509EntriesOfTheStoreAreKept) {
    // The combined value contains the X.509 bit and is still refused, so the filter has to compare
    // the whole value and not test a bit.
    const struct {
        std::uint32_t encoding;
        bool kept;
    } cases[] = {
        {X509_ASN_ENCODING, true},
        {X509_ASN_ENCODING | PKCS_7_ASN_ENCODING, false},
        {PKCS_7_ASN_ENCODING, false},
        {0, false},
    };
    for (const auto& c : cases) EXPECT_EQ(pp::keepStoreCertificate(c.encoding), c.kept) << c.encoding;
    const pp::CaSources sources = pp::systemCaCertificates();
    EXPECT_TRUE(sources.files.empty());
    EXPECT_TRUE(sources.directories.empty());
    // The number of certificates depends on the machine, so only the content of those found is
    // checked.
    for (const auto& der : sources.derCertificates) EXPECT_FALSE(der.empty());
}

TEST(WindowsNetworking, StartsOnceFromEightThreads) {
    std::atomic<int> ready{0};
    std::atomic<int> bound{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&] {
            // Each thread waits until all eight are running, so that the calls to initNetworking
            // fall as close together as possible.
            ++ready;
            while (ready.load() < 8) std::this_thread::yield();
            pp::initNetworking();
            // Port 0 lets the system choose, so the eight sockets do not compete for one port.
            if (pp::bindUdp(0, false)) ++bound;
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(bound.load(), 8);
}
