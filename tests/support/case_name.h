#pragma once
// A test case's name from its text (a script, an expression): the letters and digits with one '_'
// for each run of anything else, so that a failing case names what it ran.
#include <cctype>
#include <cstddef>
#include <string>

inline std::string CaseText(const char* text, std::size_t most = 40) {
    std::string name;
    for (const char* p = text; *p && name.size() < most; ++p) {
        if (std::isalnum((unsigned char)*p))
            name += *p;
        else if (!name.empty() && name.back() != '_')
            name += '_';
    }
    while (!name.empty() && name.back() == '_')
        name.pop_back();
    return name;
}

// Cases may share their text's start: the index keeps names unique.
inline std::string CaseName(std::size_t index, const char* text) {
    const std::string t = CaseText(text);
    return std::to_string(index) + (t.empty() ? "" : "_" + t);
}
