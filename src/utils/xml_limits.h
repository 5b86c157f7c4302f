#pragma once
// Outside XML measured before TinyXML reads it. TinyXML recurses once per nested element and
// checks each new attribute against all earlier ones of its element, so a crafted file can
// overflow the stack or take minutes. The measure follows TinyXML's reading rules for text read
// byte by byte (TIXML_ENCODING_LEGACY): where its text, quoted values, comments, CDATA sections,
// unknown tags and end tags end. It counts every '=' of a start tag as an attribute, so it never
// counts fewer than TinyXML makes.
#include <string>

#include "types.h"

struct XmlLimits {
    u32 depth;           // elements open at once
    u32 attributes;      // of one element
    u64 totalAttributes; // of the whole text
};

struct XmlMeasure {
    u32 depth = 0;
    u32 attributes = 0;
    u64 totalAttributes = 0;
};

// Readies text for TiXmlDocument::Parse with TIXML_ENCODING_LEGACY: the text ends at its first
// NUL and its line ends become '\n' (as TinyXML's file reader makes them); a leading byte-order
// mark and XML declaration become blanks. false with why when the text goes beyond a limit or
// holds what the measure cannot follow: a declaration of another form or in another place, or a
// "&#" whose characters up to the next ';' are not those of a character reference. measured
// (if given) receives the largest figures of the text.
bool Xml_Prepare(std::string& text, const XmlLimits& limits, std::string& why,
                 XmlMeasure* measured = nullptr);
