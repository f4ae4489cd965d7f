/*
 * Checks the readers of the upgrade's configuration files: the copier that rewrites
 * GB2312-declared XML as UTF-8, the XML parsers for class, link and module files, the JSON parsers
 * for strategy, class and mapping files, and the strict GB18030 decoder. Tests either write
 * sources into a temporary directory or pass text directly. They then compare parsed values,
 * copied bytes, file modes and JSON log records. Gb lets sources be written as UTF-8 literals and
 * handed over as the GB18030 bytes the copier and parsers read.
 */
#include "deploy_tools/pkg/upgrade/upgradecodemeta/ConfigFiles.h"

#include "pkg/encoding/Decode.h"
#include "pkg/rt/Logger.h"

#include "CodeMetaFixture.h"

#include <gtest/gtest.h>

#include <iconv.h>

namespace {

// The UTF-8 text in GB18030 bytes.
std::string Gb(const std::string& utf8)
{
    std::string out;
    iconv_t cd = iconv_open("GB18030", "UTF-8");
    char* in = const_cast<char*>(utf8.data());
    size_t inLeft = utf8.size();
    // Twice the input plus 16 bytes leaves room for growth, since a two-byte UTF-8 character can
    // take four GB18030 bytes.
    std::string buf(utf8.size() * 2 + 16, '\0');
    char* o = buf.data();
    size_t oLeft = buf.size();
    iconv(cd, &in, &inLeft, &o, &oLeft);
    iconv_close(cd);
    // oLeft is the part of the buffer iconv left unused, so size minus oLeft is the count of bytes
    // written; an empty input writes nothing and gives an empty string.
    return buf.substr(0, buf.size() - oLeft);
}

}  // namespace

TEST(ConvertGB2312ToUTF8, CopiesAsUtf8WithLineFeedsAndAUtf8Declaration)
{
    paneltest::Workspace ws;
    // Each case gives GB18030 source bytes and the exact UTF-8 the copy must hold: CRLF becomes LF
    // and a missing final line end is added. Only a declaration's gb2312, GB2312 or GBK value
    // turns into utf-8, with its quotes and spacing kept.
    struct Case {
        const char* name;
        std::string source;    // GB18030 bytes
        std::string expected;  // UTF-8
    } cases[] = {
        {"lower-case declaration, Windows line ends",
         Gb("<?xml version=\"1.0\" encoding=\"gb2312\"?>\r\n<Application name=\"编码\"/>\r\n"),
         "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Application name=\"编码\"/>\n"},
        {"upper-case declaration, no line end at the end",
         Gb("<?xml version='1.0' encoding = 'GB2312' ?>\n<A>规格</A>"),
         "<?xml version='1.0' encoding = 'utf-8' ?>\n<A>规格</A>\n"},
        {"GBK declaration, four-byte GB18030 character", Gb("<?xml version=\"1.0\" encoding=\"GBK\"?><A>𠀀€</A>"),
         "<?xml version=\"1.0\" encoding=\"utf-8\"?><A>𠀀€</A>\n"},
        {"no declaration; gb2312 elsewhere kept", Gb("<A>gb2312</A>\n\n"), "<A>gb2312</A>\n\n"},
        {"empty file", "", ""},
    };
    // One directory serves all cases; each case overwrites old.xml, and the copier overwrites
    // new.xml.
    testsupport::TempDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::WriteFile(dir / "old.xml", c.source);
        // A false error means success; ASSERT stops the case before it reads a copy that was never
        // written.
        ASSERT_FALSE(upgradecodemeta::convertGB2312ToUTF8((dir / "old.xml").string(), (dir / "new.xml").string(),
                                                          rt::GetLogger()));
        EXPECT_EQ(testsupport::ReadFile(dir / "new.xml"), c.expected);
        using std::filesystem::perms;
        const perms mode = std::filesystem::status(dir / "new.xml").permissions();
        // The mask takes all owner bits plus the group and others write bits: the copy must come
        // out owner read-write, with no owner execute and no write for anyone else. Group and
        // others read bits are not checked.
        EXPECT_EQ(mode & (perms::owner_all | perms::group_write | perms::others_write), perms::owner_read | perms::owner_write);
    }

    // Failures leave the earlier copy as it was.
    struct Failure {
        const char* name;
        std::string source;  // nullopt-like: "-" for no source file
        const char* logged;
    } failures[] = {
        {"no source", "-", "failed to read file: %v"},
        {"bytes that are no GB18030", "<A>\x80\x80</A>", "failed to convert content: %v"},
        {"a line of 64 KiB", std::string(64 * 1024, 'a') + "\n", "error reading lines: %v"},
    };
    for (const Failure& f : failures) {
        SCOPED_TRACE(f.name);
        // The success loop left an old.xml behind, so it is removed to let the no-source case run
        // without one.
        std::filesystem::remove(dir / "old.xml");
        if (f.source != "-") testsupport::WriteFile(dir / "old.xml", f.source);
        // Seeding new.xml shows whether a failing call truncated or replaced the earlier copy.
        testsupport::WriteFile(dir / "new.xml", "earlier");
        EXPECT_TRUE(upgradecodemeta::convertGB2312ToUTF8((dir / "old.xml").string(), (dir / "new.xml").string(),
                                                         rt::GetLogger()));
        EXPECT_EQ(testsupport::ReadFile(dir / "new.xml"), "earlier");
        // Logs are JSON records whose msg holds the format text itself, %v included, so the match
        // is on the unformatted message.
        EXPECT_NE(ws.Logs().find(std::string("\"msg\":\"") + f.logged + "\""), std::string::npos) << ws.Logs();
    }
    // A line just under the limit passes.
    testsupport::WriteFile(dir / "old.xml", std::string(64 * 1024 - 1, 'a'));
    // 65535 bytes with no line end pass, while 65536 bytes plus a line end failed above, so the
    // line-length limit lies between those two lengths.
    EXPECT_FALSE(upgradecodemeta::convertGB2312ToUTF8((dir / "old.xml").string(), (dir / "new.xml").string(),
                                                      rt::GetLogger()));
}

TEST(ConfigFiles, XmlIsReadInItsDeclaredEncoding)
{
    // The bytes are GB18030 while the declaration says gb2312, so the Chinese names below only
    // match when the parser decodes by the declared encoding into UTF-8.
    const std::string classFile = Gb(
        "<?xml version=\"1.0\" encoding=\"gb2312\"?><ClassMeta><Class internalName=\"C\" displayname=\"编码\">"
        "<Properties><Property field=\"F\" displayname=\"名称\"><DataType type=\"11\" length=\"5\" defaultval=\"1\"/>"
        "</Property></Properties><Lookup><LookupItem index=\"1\" value=\"高\" description=\"d\"/></Lookup></Class></ClassMeta>");
    auto cls = upgradecodemeta::parseClassMeta(classFile);
    ASSERT_FALSE(cls.err) << cls.err.Text();
    EXPECT_EQ(cls.value.displayname, "编码");
    ASSERT_EQ(cls.value.properties.size(), 1u);
    EXPECT_EQ(cls.value.properties[0].displayname, "名称");
    EXPECT_EQ(cls.value.properties[0].dataType.defaultval, "1");
    ASSERT_EQ(cls.value.lookup.size(), 1u);
    EXPECT_EQ(cls.value.lookup[0].value, "高");

    // A broken file keeps what was read before the fault.
    auto broken = upgradecodemeta::parseLinkMeta(
        "<LinkMeta><Link><Properties><Property field=\"A\"/><Property field=\"B\"/><Bad</Properties></Link></LinkMeta>");
    // The error is set and value still holds properties A and B, read before the malformed <Bad,
    // so callers get the partial result alongside the error.
    EXPECT_TRUE(broken.err);
    ASSERT_EQ(broken.value.properties.size(), 2u);

    // wndtype is trimmed and read as an integer: an empty value gives 0 and " 42 " gives 42, while
    // "x" below is an error.
    auto props = upgradecodemeta::parseModuleConfig(
        "<Application><PropSet><Prop field=\"a\" wndtype=\"\"/></PropSet><PropSet><Prop field=\"b\" wndtype=\" 42 \"/>"
        "</PropSet></Application>");
    ASSERT_FALSE(props.err);
    ASSERT_EQ(props.value.size(), 2u);
    EXPECT_EQ(props.value[0].wndtype, 0);
    EXPECT_EQ(props.value[1].wndtype, 42);
    EXPECT_TRUE(upgradecodemeta::parseModuleConfig("<Application><PropSet><Prop wndtype=\"x\"/></PropSet></Application>").err);
}

TEST(ConfigFiles, StrategyAndMappingFiles)
{
    paneltest::Workspace ws;
    testsupport::TempDir dir;
    testsupport::WriteFile(dir / "s.json", R"({"Upgrade_Classes": [
        {"class_name": "b", "file_name": [{"old_file": "o1", "new_file": "n1"}, {"old_file": "o2", "new_file": "n2"}]},
        {"class_name": "a", "file_name": [{"old_file": "o3", "new_file": "n3"}]}]})");
    auto s = upgradecodemeta::parseUpgradeStrategyCfg((dir / "s.json").string(), rt::GetLogger());
    ASSERT_FALSE(s.err) << s.err.Text();
    // Pairs are flattened in file order, b's two then a's one, so index 2 is o3; classFiles groups
    // the new_file names by class_name.
    ASSERT_EQ(s.value.pairs.size(), 3u);
    EXPECT_EQ(s.value.pairs[2].old_file, "o3");
    EXPECT_EQ(s.value.classFiles["b"], (std::vector<std::string>{"n1", "n2"}));

    // The lower-case key and a numeric class_name make this fail; the log message quotes the JSON
    // text with its quotes escaped.
    testsupport::WriteFile(dir / "bad.json", R"({"upgrade_classes": [{"class_name": 5}]})");
    EXPECT_TRUE(upgradecodemeta::parseUpgradeStrategyCfg((dir / "bad.json").string(), rt::GetLogger()).err);
    EXPECT_NE(ws.Logs().find("\"msg\":\"json.Unmarshal error, json: {\\\"upgrade_classes\\\""), std::string::npos)
        << ws.Logs();
    upgradecodemeta::UpgradeClassesCfg classes;
    // A missing file is reported both through the returned error and through a log record naming
    // the path.
    EXPECT_TRUE(upgradecodemeta::parseUpgradeClassCfg((dir / "none.json").string(), classes, rt::GetLogger()));
    EXPECT_NE(ws.Logs().find("File doesn't exist! path=" + (dir / "none.json").string()), std::string::npos);

    auto m = upgradecodemeta::parseMapping(R"({"from_class": "A", "to_class": "b", "properties": [
        {"from_property": "X", "to_property": "x", "conversion_method": "lookup", "lookup_map": [{"from_value": "1", "to_value": "2"}]}]})");
    ASSERT_FALSE(m.err);
    ASSERT_EQ(m.value.properties.size(), 1u);
    EXPECT_EQ(m.value.properties[0].from_property, "X");
    // properties must be an array; an object is refused.
    EXPECT_TRUE(upgradecodemeta::parseMapping(R"({"properties": {}})").err);
}

TEST(Decode, Gb18030IsStrict)
{
    EXPECT_EQ(encoding::DecodeToUtf8(Gb("编码 €"), "GB18030").value, "编码 €");
    // The lead byte 0x81 has nothing after it, so decoding fails, and the error names offset 2,
    // counting a and b as bytes 0 and 1.
    auto bad = encoding::DecodeToUtf8("ab\x81", "GB18030");  // cut off at the end
    ASSERT_TRUE(bad.err);
    EXPECT_NE(bad.err.Text().find("at offset 2"), std::string::npos) << bad.err.Text();
    // An encoding name the decoder does not know is an error rather than a pass-through.
    EXPECT_TRUE(encoding::DecodeToUtf8("x", "NO-SUCH-ENCODING").err);
}
