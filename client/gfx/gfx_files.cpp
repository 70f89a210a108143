// Files, memory and text helpers, and the clipboard: the executable's folder, whole text files, UTF-8
// encoding of one code point, and clipboard text through the window system.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "gfx_internal.hpp"

using namespace pelmora::gfx;

namespace {
// Text files larger than this are refused rather than read into memory.
constexpr long kMaxTextFileBytes = 256L * 1024 * 1024;
// Found once and kept, so the pointer GetApplicationDirectory returns stays valid for later calls.
std::string gApplicationDirectory;
// Holds the text behind the pointer GetClipboardText returns; the next call overwrites it.
std::string gClipboard;
}  // namespace

const char* GetApplicationDirectory() {
    if (gApplicationDirectory.empty()) {
        char* base = SDL_GetBasePath();
        if (base != nullptr && base[0] != '\0') {
            gApplicationDirectory = base;
            char last = gApplicationDirectory.back();
            // Callers can append a file name directly, so the path always ends in a separator;
            // either slash counts as one.
            if (last != '/' && last != '\\') gApplicationDirectory += '/';
        } else {
            gApplicationDirectory = "./";
        }
        // SDL allocated the string, so SDL must free it; a null pointer is accepted.
        SDL_free(base);
    }
    return gApplicationDirectory.c_str();
}

// Returns a zero-terminated buffer that the caller owns and releases with UnloadFileText, or null
// on failure. Binary mode keeps the byte count from ftell in step with what fread delivers, as no
// line endings are translated.
char* LoadFileText(const char* fileName) {
    if (fileName == nullptr) return nullptr;
    FILE* file = std::fopen(fileName, "rb");
    if (file == nullptr) {
        logWarning("FILE: %s: cannot open", fileName);
        return nullptr;
    }
    // Stays -1 when the seek fails, so a failed seek and a failed ftell share the error branch
    // below.
    long size = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) size = std::ftell(file);
    if (size < 0 || size > kMaxTextFileBytes) {
        logWarning("FILE: %s: %s", fileName, size < 0 ? "cannot read" : "too large");
        std::fclose(file);
        return nullptr;
    }
    std::rewind(file);
    char* text = static_cast<char*>(MemAlloc(static_cast<unsigned int>(size) + 1));
    if (text == nullptr) {
        std::fclose(file);
        return nullptr;
    }
    size_t read = std::fread(text, 1, static_cast<size_t>(size), file);
    bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed) {
        logWarning("FILE: %s: cannot read", fileName);
        MemFree(text);
        return nullptr;
    }
    // Terminates at the count actually read, which is smaller than size if the file shrank after
    // it was measured.
    text[read] = '\0';
    return text;
}

void UnloadFileText(char* text) { MemFree(text); }

// Tests by opening for reading, so a file that exists but may not be read counts as absent.
bool FileExists(const char* fileName) {
    if (fileName == nullptr || fileName[0] == '\0') return false;
    FILE* file = std::fopen(fileName, "rb");
    if (file == nullptr) return false;
    std::fclose(file);
    return true;
}

// The memory is zeroed, and a request for 0 bytes still gets one byte, so null means only that the
// allocation failed.
void* MemAlloc(unsigned int size) { return std::calloc(size > 0 ? size : 1, 1); }

void MemFree(void* ptr) { std::free(ptr); }

const char* CodepointToUTF8(int codepoint, int* utf8Size) {
    // Shared by all calls: the result must be used or copied before the next call. Four bytes is
    // the longest encoding, plus the terminator.
    static char bytes[5];
    int size = 0;
    // Surrogates and values outside Unicode give an empty string and size 0.
    if (codepoint < 0 || codepoint > 0x10FFFF || (codepoint >= 0xD800 && codepoint <= 0xDFFF)) {
        size = 0;
    } else if (codepoint < 0x80) {
        bytes[0] = static_cast<char>(codepoint);
        size = 1;
    } else if (codepoint < 0x800) {
        bytes[0] = static_cast<char>(0xC0 | (codepoint >> 6));
        bytes[1] = static_cast<char>(0x80 | (codepoint & 0x3F));
        size = 2;
    } else if (codepoint < 0x10000) {
        // U+20AC, for example, becomes E2 82 AC: the top 4 bits, then two groups of 6.
        bytes[0] = static_cast<char>(0xE0 | (codepoint >> 12));
        bytes[1] = static_cast<char>(0x80 | ((codepoint >> 6) & 0x3F));
        bytes[2] = static_cast<char>(0x80 | (codepoint & 0x3F));
        size = 3;
    } else {
        bytes[0] = static_cast<char>(0xF0 | (codepoint >> 18));
        bytes[1] = static_cast<char>(0x80 | ((codepoint >> 12) & 0x3F));
        bytes[2] = static_cast<char>(0x80 | ((codepoint >> 6) & 0x3F));
        bytes[3] = static_cast<char>(0x80 | (codepoint & 0x3F));
        size = 4;
    }
    bytes[size] = '\0';
    if (utf8Size != nullptr) *utf8Size = size;
    return bytes;
}

void SetClipboardText(const char* text) {
    if (!state().ready) return;
    if (SDL_SetClipboardText(text ? text : "") != 0) logWarning("GFX: clipboard not set: %s", SDL_GetError());
}

const char* GetClipboardText() {
    gClipboard.clear();
    if (state().ready) {
        char* text = SDL_GetClipboardText();
        if (text != nullptr) gClipboard = text;
        SDL_free(text);
    }
    return gClipboard.c_str();
}
