/*
 * Exercises CXmlReader, CXmlNode and CXmlWriter on files written into temporary directories and on
 * texts. A reader loads a document from a file or a string; nodes taken from it either walk their
 * children with a cursor kept in the parent node, or step through elements directly without that
 * cursor. Node lists come from child lists and from tag-name searches. Failed loads throw
 * CKELException, log one error seen through CLog's observer, and leave the reader empty; the
 * writer's output is read back by the reader.
 */
#include "kel/exception.h"
#include "kel/log.h"
#include "kel/xml.h"

#include <testsupport/TempDir.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

// Three elements among text, a comment, a processing instruction and CDATA; First has two Inner
// children so a nested walk can run while the root's walk is open.
const char* kWalkDoc = R"(<?xml version="1.0" encoding="UTF-8"?>
<Root>
  text before
  <!-- a comment -->
  <First id="1"><Inner>a</Inner><Inner>b</Inner></First>
  <?pi data?>
  <Second id="2"/>
  more text
  <Third id="3"><![CDATA[raw <text>]]></Third>
</Root>
)";

// Collects function name and text for each log entry with key errormsg at Error level, ignoring
// the rest; the destructor clears the observer instead of restoring a previous one, so only one
// LogRecords should be alive at a time.
struct LogRecords {
    std::vector<std::string> functions;
    std::vector<std::string> texts;
    static void Observe(const char*, int, const char* function, const char* key, int level, const std::string& text,
                        void* ud)
    {
        auto* self = static_cast<LogRecords*>(ud);
        if (std::string(key) == "errormsg" && level == KELLogLevel::Error) {
            self->functions.push_back(function);
            self->texts.push_back(text);
        }
    }
    LogRecords() { CLog::SetObserver(&LogRecords::Observe, this); }
    ~LogRecords() { CLog::SetObserver(nullptr, nullptr); }
};

// Loads a file, takes its root and reads an attribute in any letter case; failures are recorded by
// EXPECT and the value then stays empty.
std::string LoadRootAttribute(const std::string& path, const std::string& attr)
{
    CXmlReader reader;
    reader.LoadFile(path);
    CXmlNode root;
    EXPECT_TRUE(reader.GetRootNode(root));
    std::string value;
    EXPECT_TRUE(root.ReadAttributeByNoCase(attr, value));
    return value;
}

}  // namespace

TEST(XmlReader, CursorWalkKeepsItsPositionInTheParent)
{
    TempDir dir;
    WriteFile(dir / "walk.xml", kWalkDoc);
    CXmlReader reader;
    reader.LoadFile((dir / "walk.xml").string());
    CXmlNode root;
    ASSERT_TRUE(reader.GetRootNode(root));
    EXPECT_EQ(root.GetNodeName(), "Root");

    // A fresh node object on every step: the position lives in the parent.
    std::vector<std::string> seen;
    {
        // The first child is walked inside its own scope so its inner walk ends before the root's
        // walk continues.
        CXmlNode child;
        ASSERT_TRUE(root.GetFirstChildNode(child));
        seen.push_back(child.GetNodeName());
        // A walk of the child's own children does not move the parent's walk.
        CXmlNode inner;
        ASSERT_TRUE(child.GetFirstChildNode(inner));
        EXPECT_EQ(inner.GetNodeValue(), "a");
        // The same inner node receives each step; after b the walk of First has no more children.
        ASSERT_TRUE(child.GetNextChildNode(inner));
        EXPECT_EQ(inner.GetNodeValue(), "b");
        EXPECT_FALSE(child.GetNextChildNode(inner));
    }
    // A new CXmlNode each pass still gets the next child, which shows the position is kept by
    // root, not by the node object.
    while (true) {
        CXmlNode next;
        if (!root.GetNextChildNode(next)) break;
        seen.push_back(next.GetNodeName());
    }
    // Text, the comment and the processing instruction are not child elements.
    EXPECT_EQ(seen, (std::vector<std::string>{"First", "Second", "Third"}));

    // At the end the node passed in is left as it was.
    CXmlNode kept;
    ASSERT_TRUE(root.GetFirstChildNode(kept));
    // last starts as First; a failed step leaves it at the last child reached, so it ends at
    // Third.
    CXmlNode last = kept;
    while (root.GetNextChildNode(last)) {
    }
    EXPECT_EQ(last.GetNodeName(), "Third");
    // A CDATA section's content counts as the element's value, with its < kept as is.
    EXPECT_EQ(last.GetNodeValue(), "raw <text>");

    // No walk started, or a leaf: nothing to give.
    CXmlNode leaf = last;
    CXmlNode out;
    // No walk was started on leaf, so the next step finds nothing; Third holds only CDATA, so
    // there is no first child either, and out stays empty.
    EXPECT_FALSE(leaf.GetNextChildNode(out));
    EXPECT_FALSE(leaf.GetFirstChildNode(out));
    EXPECT_EQ(out.GetNodeName(), "");
}

TEST(XmlReader, FindSingleNodeChildListsAndTexts)
{
    TempDir dir;
    WriteFile(dir / "meta.xml", R"(<Meta>
  <CommonClasses>
    <Class internalName="Part"/>
    <!-- skipped -->
    <Link internalName="x"/>
    <Class INTERNALNAME="Document" InternalName="ignored"/>
  </CommonClasses>
  <Deep><A/></Deep>
  <Deep><A><B>  spaced &amp; escaped  </B></A></Deep>
</Meta>)");
    CXmlReader reader;
    CXmlNode node;
    EXPECT_FALSE(reader.FindSingleNode("Meta/CommonClasses", node)) << "nothing loaded yet";
    reader.LoadFile((dir / "meta.xml").string());

    // Element names in any letter case; the first match in document order, also
    // when the first element of a level does not lead to it.
    ASSERT_TRUE(reader.FindSingleNode("meta/COMMONCLASSES", node));
    EXPECT_EQ(node.GetNodeName(), "CommonClasses");
    CXmlNode deep;
    // The first Deep holds an A without B, so the search has to go on to the second Deep to reach
    // the match.
    ASSERT_TRUE(reader.FindSingleNode("Meta/Deep/A/B", deep));
    // The entity is decoded and the spaces on both sides are kept.
    EXPECT_EQ(deep.GetNodeValue(), "  spaced & escaped  ");
    CXmlNode untouched = node;
    // A failed search leaves the node as it was.
    EXPECT_FALSE(reader.FindSingleNode("Meta/Domains", untouched));
    EXPECT_EQ(untouched.GetNodeName(), "CommonClasses");
    EXPECT_FALSE(reader.FindSingleNode("CommonClasses", untouched)) << "paths start at the root element";
    // Empty names between separators are left out; a path of none finds nothing.
    CXmlNode separated;
    // Leading, doubled and trailing separators only add empty names, which are skipped, so this
    // finds the same B.
    ASSERT_TRUE(reader.FindSingleNode("/Meta//Deep/A/B/", separated));
    EXPECT_EQ(separated.GetNodeValue(), "  spaced & escaped  ");
    EXPECT_FALSE(reader.FindSingleNode("", untouched));
    EXPECT_FALSE(reader.FindSingleNode("//", untouched));
    EXPECT_EQ(untouched.GetNodeName(), "CommonClasses");

    CXmlNodeList list;
    // Only element children are listed: the comment is skipped and the Link between the two Class
    // elements keeps its place.
    ASSERT_TRUE(node.GetChilds(list));
    ASSERT_EQ(list.GetLength(), 3);
    std::vector<std::pair<std::string, std::string>> entries;
    for (int32_t i = 0; i < list.GetLength(); ++i) {
        CXmlNode entry;
        ASSERT_TRUE(list.GetNode(i, entry));
        std::string name;
        // For Document, INTERNALNAME comes first in the element, so the no-case read gives
        // "Document" and not "ignored".
        entry.ReadAttributeByNoCase("internalName", name);
        entries.emplace_back(entry.GetNodeName(), name);
    }
    EXPECT_EQ(entries, (std::vector<std::pair<std::string, std::string>>{
                           {"Class", "Part"}, {"Link", "x"}, {"Class", "Document"}}));
    CXmlNode outOfRange;
    // Valid indexes run from 0 to GetLength() - 1; 3 and -1 both answer false.
    EXPECT_FALSE(list.GetNode(3, outOfRange));
    EXPECT_FALSE(list.GetNode(-1, outOfRange));

    // A missing attribute leaves the text as the caller passed it.
    std::string value = "as passed";
    EXPECT_FALSE(node.ReadAttributeByNoCase("internalName", value));
    EXPECT_EQ(value, "as passed");
}

// A node found before Close still reads its attribute after the reader is closed and destroyed,
// while the closed reader itself finds nothing.
TEST(XmlReader, NodesOutliveTheReader)
{
    TempDir dir;
    WriteFile(dir / "a.xml", "<A><B v='1'/></A>");
    CXmlNode b;
    {
        CXmlReader reader;
        reader.LoadFile((dir / "a.xml").string());
        ASSERT_TRUE(reader.FindSingleNode("A/B", b));
        reader.Close();
        CXmlNode again;
        EXPECT_FALSE(reader.FindSingleNode("A/B", again));
    }
    std::string v;
    // The attribute is written as lowercase v, so asking for "V" shows the read ignores letter
    // case.
    EXPECT_TRUE(b.ReadAttributeByNoCase("V", v));
    EXPECT_EQ(v, "1");
}

TEST(XmlReader, DecodesByTheDeclaredEncoding)
{
    // Each file carries U+4E2D U+6587 (or more) in an attribute and as text.
    const std::string zhongwen = "\xE4\xB8\xAD\xE6\x96\x87";
    // The array contains zero bytes, so the case builds its string from the array size less the
    // terminating zero instead of reading up to the first zero.
    static const char utf16le[] =
        "\xFF\xFE<\0R\0 \0n\0a\0m\0e\0=\0\"\0\x2D\x4E\x87\x65\"\0>\0\x2D\x4E\x87\x65<\0/\0R\0>\0";
    struct Case {
        const char* label;
        std::string bytes;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"GBK", "<?xml version=\"1.0\" encoding=\"GBK\"?><R name=\"\xD6\xD0\xCE\xC4\">\xD6\xD0\xCE\xC4</R>", zhongwen},
        {"gbk in lower case", "<?xml version='1.0' encoding='gbk' ?><R name='\xD6\xD0\xCE\xC4'>\xD6\xD0\xCE\xC4</R>",
         zhongwen},
        {"GB2312", "<?xml version=\"1.0\" encoding=\"GB2312\"?><R name=\"\xD6\xD0\xCE\xC4\">\xD6\xD0\xCE\xC4</R>",
         zhongwen},
        // Declared GB2312 but written in code page 936: U+5803 and U+9555 are GBK only.
        {"GB2312 holding GBK-only characters",
         "<?xml version=\"1.0\" encoding=\"gb2312\"?><R name=\"\x88\xD2\xE9\x46\">\x88\xD2\xE9\x46</R>",
         "\xE5\xA0\x83\xE9\x95\x95"},
        // A four-byte GB18030 sequence (U+20000) and the euro sign.
        {"GB18030", "<?xml version=\"1.0\" encoding=\"GB18030\"?><R name=\"\x95\x32\x82\x36\xA2\xE3\">\x95\x32\x82\x36\xA2\xE3</R>",
         "\xF0\xA0\x80\x80\xE2\x82\xAC"},
        {"Big5", "<?xml version=\"1.0\" encoding=\"Big5\"?><R name=\"\xA4\xA4\xA4\xE5\">\xA4\xA4\xA4\xE5</R>", zhongwen},
        {"UTF-8 without declaration", "<R name=\"" + zhongwen + "\">" + zhongwen + "</R>", zhongwen},
        {"UTF-8 byte-order mark", "\xEF\xBB\xBF<?xml version=\"1.0\"?><R name=\"" + zhongwen + "\">" + zhongwen + "</R>",
         zhongwen},
        {"UTF-16LE byte-order mark",
         std::string(utf16le, sizeof(utf16le) - 1),
         zhongwen},
    };
    TempDir dir;
    // Each case overwrites the same file and is read twice: the root's attribute through
    // LoadRootAttribute and the text through a path search, both expected as UTF-8.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        WriteFile(dir / "enc.xml", c.bytes);
        EXPECT_EQ(LoadRootAttribute((dir / "enc.xml").string(), "NAME"), c.expected);
        CXmlReader reader;
        reader.LoadFile((dir / "enc.xml").string());
        CXmlNode root;
        ASSERT_TRUE(reader.FindSingleNode("R", root));
        EXPECT_EQ(root.GetNodeValue(), c.expected);
    }
}

TEST(XmlReader, UnreadableFilesThrowWithPathAndReason)
{
    TempDir dir;
    WriteFile(dir / "good.xml", "<Meta><CommonClasses/></Meta>");
    // A folder named like an XML file, so loading it fails at reading rather than at opening.
    std::filesystem::create_directories(dir / "folder.xml");
    struct Case {
        const char* label;
        const char* file;
        std::optional<std::string> content;  // none: the file is not written
        const char* reason;
        bool missing;  // LoadFileIfExists answers false instead
    };
    const std::vector<Case> cases = {
        {"missing file", "absent.xml", std::nullopt, "cannot open the file", true},
        {"a file where a folder should be", "good.xml/inner.xml", std::nullopt, "cannot open the file", true},
        {"a folder", "folder.xml", std::nullopt, "cannot read the file", false},
        {"empty file", "empty.xml", "", "the file is empty", false},
        {"not well-formed", "broken.xml", "<Meta><CommonClasses></Meta>", "not well-formed XML", false},
        {"no element at all", "text.xml", "just text", "not well-formed XML", false},
        {"unknown encoding", "enc.xml", "<?xml version=\"1.0\" encoding=\"NO-SUCH-CODE\"?><R/>",
         "unsupported encoding \"NO-SUCH-CODE\"", false},
        {"bytes invalid in the encoding", "badgbk.xml", "<?xml version=\"1.0\" encoding=\"GBK\"?><R a=\"\xFF\xFF\"/>",
         "bytes not valid in encoding \"GBK\"", false},
    };
    // Each case runs with LoadFile and then with LoadFileIfExists, on a reader first holding
    // good.xml, so the emptiness checked afterwards shows the earlier document was dropped.
    for (const Case& c : cases) {
        const std::string path = (dir / c.file).string();
        if (c.content) WriteFile(path, *c.content);
        for (const bool ifExists : {false, true}) {
            SCOPED_TRACE(std::string(c.label) + (ifExists ? " (if it exists)" : ""));
            LogRecords log;
            CXmlReader reader;
            reader.LoadFile((dir / "good.xml").string());
            try {
                if (ifExists) {
                    // Only the missing cases answer false here; every other case throws from this
                    // call just as LoadFile does.
                    EXPECT_FALSE(reader.LoadFileIfExists(path));
                    EXPECT_TRUE(c.missing) << "no exception";
                } else {
                    reader.LoadFile(path);
                    ADD_FAILURE() << "no exception";
                }
            } catch (const CKELException& e) {
                // Whatever throws is a FileError whose description names both the path and the
                // reason.
                EXPECT_FALSE(ifExists && c.missing);
                EXPECT_EQ(e.GetCode(), KELCode::FileError);
                EXPECT_NE(e.GetDescription().find(path), std::string::npos) << e.GetDescription();
                EXPECT_NE(e.GetDescription().find(c.reason), std::string::npos) << e.GetDescription();
            }
            // A missing file under LoadFileIfExists logs nothing; every other failure logs one
            // error under CXmlReader::LoadFile's name, also when LoadFileIfExists was the call
            // made.
            if (ifExists && c.missing) {
                EXPECT_TRUE(log.texts.empty());
            } else {
                ASSERT_EQ(log.texts.size(), 1u);
                EXPECT_EQ(log.functions[0], "CXmlReader::LoadFile");
                EXPECT_NE(log.texts[0].find(path), std::string::npos);
            }
            // The earlier document is gone: a failed load leaves the reader empty.
            CXmlNode node;
            EXPECT_FALSE(reader.FindSingleNode("Meta/CommonClasses", node));
        }
    }
    CXmlReader reader;
    // An existing file loads under LoadFileIfExists and answers true.
    ASSERT_TRUE(reader.LoadFileIfExists((dir / "good.xml").string()));
    CXmlNode node;
    EXPECT_TRUE(reader.FindSingleNode("Meta/CommonClasses", node));
}

TEST(XmlReader, TagListsFromTextsInDocumentOrder)
{
    // A process definition as a text: TEMPLATE elements at several depths, one
    // spelled in another case; the declaration's encoding is not applied to a text.
    const std::string text = R"(<?xml version="1.0" encoding="GB2312"?>
<Process><TEMPLATE TemplateName="焊接"/><Group><template TemplateName="B"><TEMPLATE TemplateName="C"/></template></Group>
<TEMPLATES TemplateName="not this"/></Process>)";
    CXmlReader reader;
    reader.LoadFromString(text);
    CXmlNodeList list;
    // Matches are descendants at every depth, the tag compared in any letter case but in full, so
    // TEMPLATES is left out; the outer template comes before the TEMPLATE nested in it.
    ASSERT_TRUE(reader.ReadNodeListByTagName("TEMPLATE", list));
    std::vector<std::string> names;
    for (int32_t i = 0; i < list.GetLength(); ++i) {
        CXmlNode node;
        ASSERT_TRUE(list.GetNode(i, node));
        std::string name;
        node.ReadAttributeByNoCase("templatename", name);
        names.push_back(name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"焊接", "B", "C"}));
    // A tag that is not present still answers true, with an empty list.
    ASSERT_TRUE(reader.ReadNodeListByTagName("absent", list));
    EXPECT_EQ(list.GetLength(), 0);

    // Loading again replaces the document; closing empties the reader and its lists.
    reader.LoadFromString("<exp/>");
    ASSERT_TRUE(reader.ReadNodeListByTagName("TEMPLATE", list));
    EXPECT_EQ(list.GetLength(), 0);
    reader.Close();
    // After Close the search itself answers false.
    EXPECT_FALSE(reader.ReadNodeListByTagName("exp", list));
}

TEST(XmlReader, MalformedTextThrowsAndEmptiesTheReader)
{
    // Empty, blank, unclosed, mismatched, element-less and two-rooted texts; each one replaces an
    // already loaded <old/> document.
    const std::vector<std::string> bad = {"", "   ", "<exp>", "<a></b>", "plain words", "<exp/><second/>"};
    for (const std::string& text : bad) {
        SCOPED_TRACE(text);
        CXmlReader reader;
        reader.LoadFromString("<old/>");
        LogRecords records;
        std::string message;
        try {
            reader.LoadFromString(text);
            ADD_FAILURE() << "no exception";
        } catch (const CKELException& e) {
            // Every such text throws XmlFormatError with a message starting with xml text load
            // failed.
            EXPECT_EQ(e.GetCode(), KELCode::XmlFormatError);
            message = e.what();
        }
        EXPECT_EQ(message.find("xml text load failed"), 0u) << message;
        // Exactly one error is logged, under LoadFromString's name, and the reader no longer has a
        // root.
        ASSERT_EQ(records.functions.size(), 1u);
        EXPECT_EQ(records.functions[0], "CXmlReader::LoadFromString");
        CXmlNode root;
        EXPECT_FALSE(reader.GetRootNode(root));
    }
}

TEST(XmlNode, AttributeWalkInDocumentOrder)
{
    CXmlReader reader;
    reader.LoadFromString(R"(<exp><seg var1="10" vr="Weight" LOP="1" cop="0"/><seg/></exp>)");
    CXmlNode root, seg;
    ASSERT_TRUE(reader.GetRootNode(root));
    ASSERT_TRUE(root.GetFirstChildNode(seg));
    EXPECT_EQ(seg.GetAttributeName(), "");  // before the walk
    // Each ReadAttributeByCase moves to the next attribute and exposes its name and value; names
    // keep their spelling and come in document order.
    std::vector<std::pair<std::string, std::string>> seen;
    while (seg.ReadAttributeByCase()) seen.emplace_back(seg.GetAttributeName(), seg.GetAttributeValue());
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, std::string>>{
                        {"var1", "10"}, {"vr", "Weight"}, {"LOP", "1"}, {"cop", "0"}}));
    EXPECT_EQ(seg.GetAttributeName(), "");  // past the last one
    EXPECT_EQ(seg.GetAttributeValue(), "");
    // The next call starts over.
    ASSERT_TRUE(seg.ReadAttributeByCase());
    EXPECT_EQ(seg.GetAttributeName(), "var1");

    CXmlNode bare;
    ASSERT_TRUE(root.GetNextChildNode(bare));
    // An element without attributes and a default node both answer false on the first call.
    EXPECT_FALSE(bare.ReadAttributeByCase());
    CXmlNode empty;
    EXPECT_FALSE(empty.ReadAttributeByCase());
}

TEST(XmlNode, SeveralAttributesInOnePassAnswerAsOneByOne)
{
    CXmlReader reader;
    // "\xE6\x95\xB0" starts with a byte whose low bits are those of "f".
    reader.LoadFromString(R"(<r><e Type="9" type="second" LENGTH="64" empty="" max="&lt;10" field="F" )"
                          "\xE6\x95\xB0=\"N\"/><bare/></r>)");
    CXmlNode root, e, bare;
    ASSERT_TRUE(reader.GetRootNode(root));
    ASSERT_TRUE(root.GetFirstChildNode(e));
    ASSERT_TRUE(root.GetNextChildNode(bare));
    EXPECT_EQ(e.GetNodeNameView(), "e");

    // Names to find in one pass: "missing" is absent from the element, and "TYPE" asks for the
    // same attribute as "type".
    const char* names[] = {"type", "length", "empty", "missing", "TYPE", "max", "\xE6\x95\xB0", "field"};
    constexpr size_t kCount = sizeof(names) / sizeof(names[0]);
    std::string_view values[kCount];
    values[3] = "as passed";
    // Bit i of the result is set when names[i] was found; 0b11110111 has only bit 3, for
    // "missing", clear, so the empty value still counts as found.
    const uint64_t found = e.ReadAttributesByNoCase(names, kCount, values);
    EXPECT_EQ(found, 0b11110111u);
    // Each name read on its own agrees with its bit and with the view, including "missing", which
    // keeps "as passed" both ways.
    for (size_t i = 0; i < kCount; ++i) {
        SCOPED_TRACE(names[i]);
        std::string one = "as passed";
        EXPECT_EQ(e.ReadAttributeByNoCase(names[i], one), ((found >> i) & 1) != 0);
        EXPECT_EQ(values[i], one);
    }
    EXPECT_EQ(values[0], "9");  // the first of two spellings, for both names that ask
    EXPECT_EQ(values[4], "9");

    // The views read the document, which the node keeps after the reader lets go.
    reader.Close();
    EXPECT_EQ(values[5], "<10");
    EXPECT_EQ(e.GetNodeNameView(), "e");

    std::string_view untouched[kCount];
    untouched[0] = "as passed";
    // An element holding none of the names and a default node both answer 0 and leave the outputs
    // as passed.
    EXPECT_EQ(bare.ReadAttributesByNoCase(names, kCount, untouched), 0u);
    EXPECT_EQ(CXmlNode().ReadAttributesByNoCase(names, kCount, untouched), 0u);
    EXPECT_EQ(untouched[0], "as passed");
    EXPECT_EQ(CXmlNode().GetNodeNameView(), "");
}

TEST(XmlNode, ElementStepsLeaveTheCursorWalkAlone)
{
    CXmlReader reader;
    reader.LoadFromString(kWalkDoc);
    CXmlNode root, walked, node;
    ASSERT_TRUE(reader.GetRootNode(root));
    ASSERT_TRUE(root.GetFirstChildNode(walked));
    EXPECT_EQ(walked.GetNodeName(), "First");

    // Text, the comment and the processing instruction are stepped over; the
    // node stepped from may be the one that receives the step.
    std::vector<std::string> seen;
    // GetFirstChildElement and GetNextSiblingElement step over non-element children and leave
    // root's cursor alone; node serves as both source and target of each step.
    for (bool more = root.GetFirstChildElement(node); more; more = node.GetNextSiblingElement(node)) {
        seen.push_back(node.GetNodeName());
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"First", "Second", "Third"}));
    EXPECT_EQ(node.GetNodeName(), "Third");  // unchanged by the step that found none
    CXmlNode leaf = node;
    // Third holds only CDATA, so it has no child element and node is left unchanged.
    EXPECT_FALSE(leaf.GetFirstChildElement(node));
    EXPECT_EQ(node.GetNodeName(), "Third");
    // A default node has neither a child element nor a sibling element.
    EXPECT_FALSE(CXmlNode().GetFirstChildElement(node));
    EXPECT_FALSE(CXmlNode().GetNextSiblingElement(node));

    // The parent's walk goes on where it was.
    ASSERT_TRUE(root.GetNextChildNode(walked));
    EXPECT_EQ(walked.GetNodeName(), "Second");
}

TEST(XmlWriter, WritesWhatTheReaderReadsBack)
{
    CXmlWriter writer;
    // Elements are started and ended in nesting order, with attributes written after their element
    // starts.
    writer.WriteStartElement("exp");
    writer.WriteStartElement("seg");
    writer.WriteAttribute("vr", "weight");
    writer.WriteAttribute("var1", R"(a<b & "c" 'd' 工艺)");
    writer.WriteAttribute("lop", "");
    writer.WriteAttribute("vr", "mass");  // a second value replaces the first, in its place
    writer.WriteEndElement();
    writer.WriteStartElement("seg");
    writer.WriteEndElement();
    writer.WriteEndElement();
    const std::string text = writer.ToString();
    // In the value, <, & and the double quote are escaped while the single quote and the non-ASCII
    // text stay; an empty value is written as "", and an element with nothing inside closes
    // itself.
    EXPECT_EQ(text, R"(<exp><seg vr="mass" var1="a&lt;b &amp; &quot;c&quot; 'd' 工艺" lop=""/><seg/></exp>)");

    CXmlReader reader;
    reader.LoadFromString(text);
    CXmlNode root, seg;
    ASSERT_TRUE(reader.GetRootNode(root));
    EXPECT_EQ(root.GetNodeName(), "exp");
    ASSERT_TRUE(root.GetFirstChildNode(seg));
    std::string value;
    ASSERT_TRUE(seg.ReadAttributeByNoCase("var1", value));
    // Reading back restores the value exactly.
    EXPECT_EQ(value, R"(a<b & "c" 'd' 工艺)");
}

TEST(XmlWriter, MisuseThrows)
{
    struct Case {
        const char* label;
        std::function<void(CXmlWriter&)> use;
    };
    // Misuse covers order (an attribute with no element, an end with nothing open, a second root)
    // and names that are empty, hold a blank or quote, or start with a digit.
    const std::vector<Case> cases = {
        {"attribute before any element", [](CXmlWriter& w) { w.WriteAttribute("a", "1"); }},
        {"end with nothing open", [](CXmlWriter& w) { w.WriteEndElement(); }},
        {"a second root", [](CXmlWriter& w) { w.WriteStartElement("a"); w.WriteEndElement(); w.WriteStartElement("b"); }},
        {"empty element name", [](CXmlWriter& w) { w.WriteStartElement(""); }},
        {"name with a blank", [](CXmlWriter& w) { w.WriteStartElement("a b"); }},
        {"attribute name with a quote", [](CXmlWriter& w) { w.WriteStartElement("a"); w.WriteAttribute("x\"=", "1"); }},
        {"name starting with a digit", [](CXmlWriter& w) { w.WriteStartElement("1a"); }},
    };
    // code stays 0 when nothing throws, so a case the writer accepts fails the check.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        CXmlWriter writer;
        int32_t code = 0;
        try {
            c.use(writer);
        } catch (const CKELException& e) {
            code = e.GetCode();
        }
        EXPECT_EQ(code, KELCode::XmlFormatError);
    }
    // An element left open is written as it stands.
    CXmlWriter open;
    open.WriteStartElement("exp");
    open.WriteStartElement("seg");
    // ToString closes the elements still open, innermost first, so the open exp and seg come out
    // closed.
    EXPECT_EQ(open.ToString(), "<exp><seg/></exp>");
}
