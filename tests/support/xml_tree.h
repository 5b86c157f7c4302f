#pragma once
// The deepest element and the most attributes of one element in the tree TinyXML makes of a
// text read byte by byte, walked without recursion (the tree may be as deep as the text allows).
#include <tinyxml.h>

#include <string>
#include <utility>
#include <vector>

#include "types.h"

inline std::pair<u32, u32> XmlTreeShape(const std::string& text) {
    TiXmlDocument doc;
    doc.Parse(text.c_str(), nullptr, TIXML_ENCODING_LEGACY);
    u32 deepest = 0, most = 0;
    std::vector<std::pair<const TiXmlNode*, u32>> stack = {{&doc, 0}};
    while (!stack.empty()) {
        const auto [node, depth] = stack.back();
        stack.pop_back();
        u32 childDepth = depth;
        if (const TiXmlElement* e = node->ToElement()) {
            childDepth = depth + 1;
            if (childDepth > deepest) deepest = childDepth;
            u32 n = 0;
            for (const TiXmlAttribute* a = e->FirstAttribute(); a; a = a->Next())
                n++;
            if (n > most) most = n;
        }
        for (const TiXmlNode* c = node->FirstChild(); c; c = c->NextSibling())
            stack.push_back({c, childDepth});
    }
    return {deepest, most};
}
