#include "scene/named_list.h"

#include <cctype>
#include <cstring>

void CopyName(char* destination, const char* source) {
    std::size_t n = 0;
    if (source != nullptr) {
        while (n < kNameSize - 1 && source[n] != '\0') {
            destination[n] = source[n];
            ++n;
        }
    }
    destination[n] = '\0';
}

bool SameName(const char* a, const char* b) {
    if (a == nullptr || b == nullptr)
        return false;
    for (;; ++a, ++b) {
        const int ca = std::tolower(static_cast<unsigned char>(*a));
        const int cb = std::tolower(static_cast<unsigned char>(*b));
        if (ca != cb)
            return false;
        if (ca == 0)
            return true;
    }
}
