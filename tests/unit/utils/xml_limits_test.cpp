// The measure taken before TinyXML reads outside XML: it must never see less nesting or fewer
// attributes than the tree TinyXML then builds, whatever comments, CDATA, quoted values and
// unknown tags hide, and it refuses what goes beyond its limits or what it cannot follow.
#include <gtest/gtest.h>

#include <string>

#include "support/xml_tree.h"
#include "utils/xml_limits.h"

namespace {
// Nesting and the attributes of one element are both limited to 1000, and the attributes of the
// whole text to 1048576.
constexpr XmlLimits LIMITS = {1000, 1000, 1u << 20};

// The elements lie inside one another, so Nested(3) has a depth of 3.
std::string Nested(int levels) {
    std::string s;
    for (int i = 0; i < levels; i++)
        s += "<e>";
    for (int i = 0; i < levels; i++)
        s += "</e>";
    return s;
}

// The names are numbered, a0, a1 and so on, so no attribute is given twice in the element.
std::string WithAttributes(int count) {
    std::string s = "<e";
    for (int i = 0; i < count; i++)
        s += " a" + std::to_string(i) + "=\"1\"";
    return s + "/>";
}

TEST(XmlLimits, MeasureFollowsTinyXmlsReading) {
    // Depth counts the root as 1. The attribute figure is the largest number on one element, not
    // the sum: the second case has two on a and one on b, and expects 2.
    const struct {
        std::string text;
        u32 depth, attributes;
    } cases[] = {
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a><b><c/></b></a>", 3, 0},
        {"\xEF\xBB\xBF<a x='1' y=\"2\"><b z=v/></a>", 2, 2},
        {"<a><!-- <b><b><b> --><c/></a>", 2, 0},
        {"<!-- </a></a></a> --><a><a><a></a></a></a>", 3, 0},
        {"<a><![CDATA[<b><b></a>]]><b/></a>", 2, 0},
        {"<a p=\"></a><b>\" q='<c>'><d/></a>", 2, 2},
        {"<a><b x='1' y", 2, 1}, // TinyXML keeps what it made of a cut tag
        {"<a><!DOCTYPE <b> x><b></b></a>", 2, 0},
        {"<a><?pi '<b>' ?><c/></a>", 2, 0},
        {"</x></x><a><b/></a>", 2, 0},
        {"<a>&#x41;&#65;&amp;<b/></a>", 2, 0},
        {"<a>\r\n<b>\r</b></a>", 2, 0},
        {Nested(1000), 1000, 0},
        {WithAttributes(1000), 1, 1000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 60));
        std::string text = c.text, why;
        XmlMeasure m;
        ASSERT_TRUE(Xml_Prepare(text, LIMITS, why, &m)) << why;
        EXPECT_EQ(m.depth, c.depth);
        EXPECT_EQ(m.attributes, c.attributes);
        // The same text is then parsed for real, and the tree's shape must agree with the figures
        // measured before.
        const auto [depth, attributes] = XmlTreeShape(text);
        EXPECT_EQ(depth, c.depth) << "TinyXML's tree";
        EXPECT_EQ(attributes, c.attributes) << "TinyXML's tree";
    }
}

TEST(XmlLimits, RefusesWhatGoesBeyondOrCannotBeFollowed) {
    // 1100 elements of 1000 attributes make 1100000, over the total of 1048576, while no single
    // element goes over its own limit of 1000.
    std::string manyElements;
    for (int i = 0; i < 1100; i++)
        manyElements += WithAttributes(1000);
    // The limits are tried one step past the values accepted above, 1001 against 1000, and nesting
    // also far beyond, at 60000 levels.
    const struct {
        std::string text, why;
    } cases[] = {
        {Nested(1001), "nest more than 1000 levels"},
        {"<r>" + Nested(60000) + "</r>", "nest more than 1000 levels"},
        {WithAttributes(1001), "more than 1000 attributes"},
        {manyElements, "more than 1048576 attributes"},
        {"<?xml version=\"1.0\" x='a>b'?><a/>", "declaration is not of the form"},
        {"<?xml version='1.0'><a/>", "declaration is not of the form"},
        {"<a/><?XML version=\"1.0\"?>", "declaration after its start"},
        {"<a>&#x</b></b>x41;<b/></a>", "'&#'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 60));
        std::string text = c.text, why;
        EXPECT_FALSE(Xml_Prepare(text, LIMITS, why));
        // Just a part of the message is compared, so its other wording may change.
        EXPECT_NE(why.find(c.why), std::string::npos) << why;
    }
}
} // namespace
