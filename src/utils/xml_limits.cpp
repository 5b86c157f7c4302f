#include "utils/xml_limits.h"

#include <cstring>

namespace {
bool IsSpace(unsigned char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// TinyXML takes any byte from 127 up as a letter.
bool StartsName(unsigned char c) {
    return c >= 127 || ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') || c == '_';
}

bool At(const std::string& t, size_t i, const char* s) {
    return t.compare(i, std::strlen(s), s) == 0;
}

bool AtDeclaration(const std::string& t, size_t i) {
    if (!At(t, i, "<?") || i + 5 > t.size()) return false;
    for (int k = 0; k < 3; k++)
        if ((t[i + 2 + k] | 0x20) != "xml"[k]) return false;
    return true;
}

// The end of a declaration of the plain form <?xml name="value" ...?> (values without quotes,
// '<', '>', '&' or '='), or npos: other forms TinyXML reads by rules of their own.
size_t PlainDeclarationEnd(const std::string& t, size_t i) {
    size_t k = i + 5;
    for (;;) {
        const size_t before = k;
        while (k < t.size() && IsSpace(t[k]))
            k++;
        if (At(t, k, "?>")) return k + 2;
        if (k == before) return std::string::npos;
        const size_t name = k;
        while (k < t.size() && ((t[k] | 0x20) >= 'a' && (t[k] | 0x20) <= 'z'))
            k++;
        if (k == name || k >= t.size() || t[k] != '=') return std::string::npos;
        k++;
        if (k >= t.size() || (t[k] != '"' && t[k] != '\'')) return std::string::npos;
        const char quote = t[k++];
        while (k < t.size() && t[k] != quote) {
            if (std::strchr("\"'<>&=", t[k])) return std::string::npos;
            k++;
        }
        if (k >= t.size()) return std::string::npos;
        k++;
    }
}

// TinyXML reads "&#" up to the next ';' as a character reference and checks only the digits
// after its last 'x' or '#': anything else in between would be skipped unseen.
bool ReferencesReadable(const std::string& t) {
    const size_t lastSemicolon = t.rfind(';');
    if (lastSemicolon == std::string::npos) return true;
    for (size_t i = t.find("&#"); i != std::string::npos && i < lastSemicolon; i = t.find("&#", i + 2)) {
        size_t k = i + 2;
        while (k < t.size() && std::strchr("0123456789abcdefABCDEFx#", t[k]) && t[k])
            k++;
        if (k < lastSemicolon && t[k] != ';') return false;
    }
    return true;
}
} // namespace

bool Xml_Prepare(std::string& text, const XmlLimits& limits, std::string& why, XmlMeasure* measured) {
    const size_t nul = text.find('\0');
    if (nul != std::string::npos) text.resize(nul);
    size_t w = 0;
    for (size_t r = 0; r < text.size(); r++) {
        if (text[r] == '\r') {
            text[w++] = '\n';
            if (r + 1 < text.size() && text[r + 1] == '\n') r++;
        } else {
            text[w++] = text[r];
        }
    }
    text.resize(w);
    if (At(text, 0, "\xEF\xBB\xBF")) text.replace(0, 3, 3, ' ');
    size_t start = 0;
    while (start < text.size() && IsSpace(text[start]))
        start++;
    if (AtDeclaration(text, start)) {
        const size_t end = PlainDeclarationEnd(text, start);
        if (end == std::string::npos) {
            why = "its XML declaration is not of the form <?xml name=\"value\" ...?>";
            return false;
        }
        text.replace(start, end - start, end - start, ' ');
    }
    if (!ReferencesReadable(text)) {
        why = "it holds a '&#' that starts no character reference";
        return false;
    }

    XmlMeasure m;
    u32 depth = 0;
    const size_t n = text.size();
    size_t i = text.find('<');
    while (i < n) {
        size_t next = std::string::npos;
        if (At(text, i, "<!--")) {
            next = text.find("-->", i + 4);
            if (next != std::string::npos) next += 3;
        } else if (At(text, i, "<![CDATA[")) {
            next = text.find("]]>", i + 9);
            if (next != std::string::npos) next += 3;
        } else if (AtDeclaration(text, i)) {
            why = "it holds an XML declaration after its start";
            return false;
        } else if (i + 1 < n && StartsName((unsigned char)text[i + 1])) {
            // TinyXML makes the element before it reads the rest of the tag. A start tag ends
            // at the first '>' outside quoted values; "/>" closes it at once.
            if (depth + 1 > m.depth) {
                m.depth = depth + 1;
                if (m.depth > limits.depth) {
                    why = "its elements nest more than " + std::to_string(limits.depth) + " levels deep";
                    return false;
                }
            }
            u32 attributes = 0;
            size_t k = i + 1;
            while (k < n && text[k] != '>') {
                if (text[k] == '"' || text[k] == '\'') {
                    k = text.find(text[k], k + 1);
                    if (k == std::string::npos) break;
                } else if (text[k] == '=') {
                    attributes++;
                }
                k++;
            }
            m.totalAttributes += attributes;
            if (attributes > m.attributes) m.attributes = attributes;
            if (attributes > limits.attributes) {
                why = "an element has more than " + std::to_string(limits.attributes) + " attributes";
                return false;
            }
            if (m.totalAttributes > limits.totalAttributes) {
                why = "it has more than " + std::to_string(limits.totalAttributes) + " attributes";
                return false;
            }
            if (k >= n) break;
            if (text[k - 1] != '/') depth++;
            next = k + 1;
        } else {
            // An end tag, or a tag TinyXML keeps as unknown: both end at the first '>'.
            if (text[i + 1 < n ? i + 1 : i] == '/' && depth > 0) depth--;
            next = text.find('>', i + 1);
            if (next != std::string::npos) next++;
        }
        if (next == std::string::npos) break;
        i = text.find('<', next);
    }
    if (measured) *measured = m;
    return true;
}
