// Attribute text forms, document loading outcomes and atomic saving.
#include "runtime/base/Xml.h"
#include "runtime/base/Exceptions.h"
#include "tests/support/XmlPlainTreeDump.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// Tests the XML layer from single values up to whole files. The fixture gives file tests a folder
// of their own, and the other tests work on strings. Reading and writing are checked against a
// reference wherever there is one: std::from_chars for decimals, pugixml for lookups and plain
// trees, a document's saved text for the writer, and a whole parse for streamed lists. A streamed
// list needs its path set before loading, and its faults may show only when the children are
// visited or counted.
class XmlFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name together keep tests that run at the same time out of each
        // other's folder.
        dir_ = fs::temp_directory_path() /
               ("vemo-xml-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string Path(const char* name) const { return (dir_ / name).string(); }
    static void Write(const std::string& path, const std::string& text) {
        // The temporary stream closes at the end of the statement, so the whole text is in the
        // file when the caller goes on.
        std::ofstream(path) << text;
    }
    static std::string Read(const std::string& path) {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    fs::path dir_;
};

// The handle returned belongs to `doc`, which must outlive it and must not be loaded again while
// the handle is in use.
TBRXXMLAttributes Attrs(TBRXXMLDocument& doc, const char* xml) {
    doc.LoadFromString(xml);
    return doc.FindNode("e").Attributes();
}

} // namespace

TEST(XmlText, ReadersAcceptTheDocumentedFormsAndDefaultOtherwise) {
    TBRXXMLDocument doc;
    TBRXXMLAttributes a = Attrs(doc, R"(<e t="TRUE" y="yes" m="-1" z="0" n="No" bad="maybe"
        i=" 42 " neg="-7" ten="2147483648" huge="99999999999999999999" tiny="-99999999999" f="3.5" ni="1e3x"
        d="2.5e-1" nan="NaN" inf="-inf" big="1e999" sub="1e-999" dt="2026-03-01T22:00:00.000"
        dn="46082.5" dbad="2026-02-30T00:00:00.000" colon="0.1234567:" slash="0.1234567/"/>)");
    EXPECT_TRUE(a.GetValueAsBoolean("t", false));
    EXPECT_TRUE(a.GetValueAsBoolean("y", false));
    // "-1" counts as true, as "0" counts as false.
    EXPECT_TRUE(a.GetValueAsBoolean("m", false));
    EXPECT_FALSE(a.GetValueAsBoolean("z", true));
    EXPECT_FALSE(a.GetValueAsBoolean("n", true));
    // An unknown word gives the caller's default. The defaults here are chosen opposite to the
    // expected reading wherever the text is valid, so that a default cannot pass for a value.
    EXPECT_TRUE(a.GetValueAsBoolean("bad", true));
    EXPECT_FALSE(a.GetValueAsBoolean("missing", false));

    // Blanks around the number are skipped.
    EXPECT_EQ(a.GetValueAsInteger("i", 0), 42);
    EXPECT_EQ(a.GetValueAsInteger("neg", 0), -7);
    // 2147483648 is one more than an int32_t holds. Values out of range stop at the nearest limit,
    // even those too long for 64 bits, and do not give the default.
    EXPECT_EQ(a.GetValueAsInteger("ten", 0), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(a.GetValueAsInteger("huge", 0), std::numeric_limits<int32_t>::max());
    EXPECT_EQ(a.GetValueAsInteger("tiny", 0), std::numeric_limits<int32_t>::min());
    // "3.5" is not cut to 3: a text that is no whole number gives the default.
    EXPECT_EQ(a.GetValueAsInteger("f", 9), 9);
    EXPECT_EQ(a.GetValueAsInteger("bad", 9), 9);

    EXPECT_EQ(a.GetValueAsDouble("f", 0), 3.5);
    // One character too many spoils the whole text, so "1e3x" gives the default and not 1000.
    EXPECT_EQ(a.GetValueAsDouble("ni", 1), 1);
    EXPECT_EQ(a.GetValueAsDouble("d", 0), 0.25);
    EXPECT_TRUE(std::isnan(a.GetValueAsDouble("nan", 0)));
    EXPECT_EQ(a.GetValueAsDouble("inf", 0), -INFINITY);
    // Too large gives infinity and too small gives zero, neither of them the default.
    EXPECT_EQ(a.GetValueAsDouble("big", 0), INFINITY);
    EXPECT_EQ(a.GetValueAsDouble("sub", 1), 0.0);
    // The neighbours of the digits, inside a run of eight.
    EXPECT_EQ(a.GetValueAsDouble("colon", 1), 1);
    EXPECT_EQ(a.GetValueAsDouble("slash", 1), 1);

    EXPECT_EQ(TBRXDateUtils::FormatIso(a.GetValueAsDateTime("dt", 0)), "2026-03-01T22:00:00.000");
    // A date may also stand as a plain number.
    EXPECT_EQ(a.GetValueAsDateTime("dn", 0), 46082.5);
    // February has no 30th day, so the text is refused and not rolled over into March.
    EXPECT_EQ(a.GetValueAsDateTime("dbad", 5), 5);
}

TEST(XmlText, WritersReadBackToTheSameValue) {
    TBRXXMLDocument doc;
    TBRXXMLAttributes a = doc.Root().Add("e").Attributes();
    const double doubles[] = {0.1, 1.0 / 3, -2.5e-300, 1e300, 5.0 / 1440, NAN, INFINITY};
    for (double v : doubles) {
        a.SetValueAsDouble("v", v);
        const double back = a.GetValueAsDouble("v", 0);
        // NaN is unequal even to itself, so EXPECT_EQ could not confirm it.
        if (std::isnan(v))
            EXPECT_TRUE(std::isnan(back)) << a.GetValue("v");
        else
            EXPECT_EQ(back, v) << a.GetValue("v");
    }
    a.SetValueAsDouble("v", NAN);
    EXPECT_EQ(a.GetValue("v"), "NaN");
    a.SetValueAsDouble("v", 0.1);
    // The shortest text that reads back to the same double, without the digits of its binary
    // rounding.
    EXPECT_EQ(a.GetValue("v"), "0.1");

    const TDateTime moment = TBRXDateUtils::EncodeDateTime({2026, 12, 22, 7, 0, 1, 250});
    a.SetValueAsDateTime("t", moment);
    EXPECT_EQ(a.GetValue("t"), "2026-12-22T07:00:01.250");
    // Compared to the millisecond, because the text holds no finer part while the value is a
    // binary fraction.
    EXPECT_TRUE(TBRXDateUtils::SameMillisecond(a.GetValueAsDateTime("t", 0), moment));
    a.SetValueAsDateTime("t", 1e12); // outside the calendar: a plain number
    EXPECT_EQ(a.GetValueAsDateTime("t", 0), 1e12);
    a.SetValueAsDateTime("t", NAN);
    EXPECT_EQ(a.GetValue("t"), "NaN");

    // Single precision in its own shortest form, not in that of the double it widens to.
    for (const auto& [value, text] : std::initializer_list<std::pair<float, const char*>>{
             {1.1f, "1.1"}, {33.3f, "33.3"}, {0.1f, "0.1"}, {-1.f, "-1"}, {3e-39f, "3e-39"}}) {
        // Widened to double, 1.1f would print as about 1.10000002384. 3e-39f lies below the
        // smallest normal float, so subnormal values are covered too.
        a.SetValueAsFloat("f", value);
        EXPECT_EQ(a.GetValue("f"), text);
        EXPECT_EQ(a.GetValueAsFloat("f", 0), value) << text;
    }

    a.SetValueAsBoolean("b", true);
    a.SetValueAsInteger("i", -12);
    EXPECT_EQ(a.GetValue("b"), "true");
    EXPECT_EQ(a.GetValue("i"), "-12");
    a.Remove("i");
    EXPECT_FALSE(a.Contains("i"));
}

TEST(XmlText, DecimalsReadAsFromCharsReadsThem) {
    // Plain decimals take a quicker road than other forms; both must round alike.
    std::mt19937_64 random(7);
    for (int i = 0; i < 20000; ++i) {
        std::string text = random() % 2 ? "-" : "";
        // From 1 to 19 digits. Nineteen of them still fit an unsigned 64-bit integer but exceed
        // the 53 bits of a double, so rounding is put to the test.
        const int digits = 1 + static_cast<int>(random() % 19);
        // 0 and `digits` both mean no point: 0 is ruled out below and `digits` is never reached.
        // The text thus never starts or ends with a point.
        const int point = static_cast<int>(random() % (digits + 1));
        for (int d = 0; d < digits; ++d) {
            if (d == point && d > 0)
                text += '.';
            text += static_cast<char>('0' + random() % 10);
        }
        double expected = 0;
        std::from_chars(text.data(), text.data() + text.size(), expected);
        // Picks the overload: a string_view carries its length, while a C string ends at its zero
        // byte.
        for (const bool measured : {true, false}) {
            // Starts as neither zero nor the usual result, so a parser that reports success
            // without storing a value is noticed.
            double read = 1;
            ASSERT_TRUE(measured ? BRXText::ParseDouble(std::string_view(text), read)
                                 : BRXText::ParseDouble(text.c_str(), read))
                << text;
            ASSERT_EQ(read, expected) << text;
            // -0.0 equals 0.0, so only the sign bit shows that the minus of a text such as "-0"
            // was kept.
            ASSERT_EQ(std::signbit(read), std::signbit(expected)) << text;
        }
    }
}

TEST(XmlAttributes, LookupsFindWhatPugixmlFindsInAnyOrder) {
    std::string element = "<e";
    for (int i = 0; i < 20; ++i) // more than a handle copies
        element += " a" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
    TBRXXMLDocument doc;
    // Both elements repeat a name, which makes the result depend on where a search starts.
    const std::vector<std::string> elements = {element + " a0=\"again\"/>",
                                               "<e d=\"1\" x=\"2\" d=\"3\" y=\"4\" d=\"5\"/>"};
    const auto expectSameLookups = [](const TBRXXMLAttributes& a, pugi::xml_node native) {
        // pugixml searches from the hint to the end, then from the start, and moves the hint
        // behind what it found. In the second element the five lookups of "d" therefore give 1, 3,
        // 5, 1 and 3, and the wrapper has to keep the same position between its calls.
        pugi::xml_attribute hint;
        for (const char* name : {"a19", "a3", "d", "a0", "d", "y", "a12", "d", "missing", "d", "x",
                                 "d", "a19", "a18"}) {
            const pugi::xml_attribute expected = native.attribute(name, hint);
            EXPECT_EQ(a.GetValue(name, "-"), expected ? expected.value() : "-") << name;
        }
    };
    for (const std::string& text : elements) {
        SCOPED_TRACE(text);
        const TBRXXMLAttributes loaded = Attrs(doc, text.c_str());
        expectSameLookups(loaded, doc.FindNode("e").Native());
        // The same element in a streamed list, whose attributes are read where they lie.
        TBRXXMLDocument streamed;
        // Must come before loading, which decides then what stays out of the tree.
        streamed.StreamChildrenOf("l");
        ASSERT_EQ(streamed.LoadFromString("<l>" + text + "</l>").status,
                  TBRXXMLLoadResult::Status::Ok);
        int visited = 0;
        streamed.FindNode("l").Enum([&](TBRXXMLNode e) {
            ++visited;
            TBRXXMLAttributes a = e.Attributes();
            // The streamed element is compared with its twin in `doc`, since it has no place in
            // the streamed document's own tree.
            expectSameLookups(a, doc.FindNode("e").Native());
            a.SetValue("a3", "changed"); // read only: no effect
            a.Remove("d");
            EXPECT_EQ(a.GetValue("a3", "-"), doc.FindNode("e").Attributes().GetValue("a3", "-"));
            EXPECT_EQ(a.Contains("d"), doc.FindNode("e").Attributes().Contains("d"));
        });
        // Without this, a list that visits nothing would pass, as the checks above would never
        // run.
        EXPECT_EQ(visited, 1);
    }
    TBRXXMLAttributes written = Attrs(doc, "<e a=\"1\" b=\"2\"/>");
    // Read once before the change, so a value remembered from this lookup would show up below if
    // it were not renewed.
    EXPECT_EQ(written.GetValue("b"), "2");
    written.SetValue("b", "a longer value than the one it replaces");
    written.SetValue("c", "3");
    EXPECT_EQ(written.GetValue("b"), "a longer value than the one it replaces");
    EXPECT_EQ(written.GetValue("c"), "3");
    written.Remove("a");
    EXPECT_FALSE(written.Contains("a"));
    EXPECT_EQ(written.GetValue("c"), "3");
}

TEST(XmlNode, EmptyHandlesAreHarmlessAndPathsCreateLevels) {
    // A handle to no node: adding gives another empty handle, reading gives the default and
    // writing does nothing.
    TBRXXMLNode none;
    EXPECT_TRUE(none.Add("x").IsEmpty());
    EXPECT_EQ(none.Count(), 0u);
    EXPECT_EQ(none.Attributes().GetValueAsInteger("a", 3), 3);
    none.Attributes().SetValue("a", "b");

    TBRXXMLDocument doc;
    TBRXXMLNode root = doc.Root().Add("scheduler");
    // Both slashes separate levels, and the levels that do not exist yet are created.
    TBRXXMLNode leaf = root.FindOrCreateNode("tasks\\task/event");
    ASSERT_FALSE(leaf.IsEmpty());
    EXPECT_EQ(leaf.Name(), "event");
    // The same path again finds the node and does not create a second one.
    EXPECT_EQ(root.FindOrCreateNode("tasks/task/event").Native(), leaf.Native());
    // Add always makes a new node, so there are now two "tasks". FindNode takes the first, which
    // is the one that holds "task".
    root.Add("tasks");
    EXPECT_EQ(root.Count(), 2u);
    EXPECT_EQ(root.FindNode("tasks").FindNode("task").Native(), leaf.Native().parent());
    std::vector<std::string> names;
    root.Enum([&](TBRXXMLNode n) { names.emplace_back(n.Name()); });
    EXPECT_EQ(names, (std::vector<std::string>{"tasks", "tasks"}));
}

TEST_F(XmlFiles, LoadingTellsMissingFromUnparsable) {
    TBRXXMLDocument doc;
    EXPECT_EQ(doc.LoadFromFile(Path("none.xml")).status, TBRXXMLLoadResult::Status::Missing);
    // A missing file counts as a complete load with nothing in it, unlike one that does not parse.
    EXPECT_TRUE(doc.LastLoad().Complete());
    EXPECT_TRUE(doc.FindNode("scheduler").IsEmpty());

    Write(Path("bad.xml"), "<scheduler><tasks></scheduler>");
    const TBRXXMLLoadResult bad = doc.LoadFromFile(Path("bad.xml"));
    EXPECT_EQ(bad.status, TBRXXMLLoadResult::Status::Malformed);
    EXPECT_FALSE(bad.Complete());
    EXPECT_FALSE(bad.description.empty());
    // After a failed parse the document is empty and holds no half-read tree.
    EXPECT_TRUE(doc.FindNode("scheduler").IsEmpty());

    Write(Path("ok.xml"), "<?xml version=\"1.0\"?><scheduler mode=\"true\"/>");
    EXPECT_EQ(doc.LoadFromFile(Path("ok.xml")).status, TBRXXMLLoadResult::Status::Ok);
    EXPECT_TRUE(doc.FindNode("scheduler").Attributes().GetValueAsBoolean("mode", false));

    // A folder exists but cannot be read as a file, which is told apart from both missing and
    // malformed.
    EXPECT_EQ(doc.LoadFromFile(dir_.string()).status, TBRXXMLLoadResult::Status::Refused);
}

TEST_F(XmlFiles, SavingReplacesTheFileWholeAndKeepsItsPermissions) {
    const std::string path = Path("tasks.xml");
    Write(path, "old");
    ::chmod(path.c_str(), 0600);
    TBRXXMLDocument doc;
    doc.Root().Add("scheduler").Add("tasks").Attributes().SetValue("n", "ä");
    doc.SaveToFile(path);
    // Two blanks a level, and the umlaut stays as UTF-8 instead of a character reference.
    EXPECT_EQ(Read(path),
              "<?xml version=\"1.0\"?>\n<scheduler>\n  <tasks n=\"ä\" />\n</scheduler>\n");
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // st_mode also holds the file type; the mask leaves the permission bits. 0600 was set on the
    // old file, so the new one has taken it over.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    size_t files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir_))
        ++files;
    EXPECT_EQ(files, 1u); // no temporary file left behind

    // Saving does not create missing folders; it throws.
    EXPECT_THROW(doc.SaveToFile(Path("no/such/folder/tasks.xml")), EBRXFileError);
}

namespace {

// Builds the same small tree on either kind of node.
void BuildTree(TBRXXMLNode root) {
    TBRXXMLNode scheduler = root.Add("scheduler");
    // Attributes are set before the first child is added. The streaming writer needs this order,
    // because it drops attributes that come after a child; a document would take either.
    scheduler.Attributes().SetValueAsBoolean("mode", false);
    TBRXXMLNode tasks = scheduler.Add("tasks");
    for (int i = 0; i < 2; ++i) {
        TBRXXMLNode task = tasks.Add("task");
        TBRXXMLAttributes a = task.Attributes();
        std::string odd = "a&b<c>d\"e'f\tg\nh\ri";
        // Adds every control character from 1 to 31. Tab, line feed and carriage return are
        // allowed in XML; the others must be replaced on writing.
        for (char c = 1; c < 32; ++c)
            odd += c;
        odd += "ä🎵";
        // The second task gets an empty name, so an attribute without text is covered too.
        a.SetValue("name", i == 0 ? odd : std::string());
        a.SetValueAsInteger("n", -i);
        a.SetValueAsDouble("d", 0.1 * i);
        a.SetValueAsDateTime("t", 46082.5);
        task.Add("event").Attributes().SetValueAsInteger("type", 2);
        task.Add("actions");
    }
    // An element with neither attributes nor children, written after a subtree has been closed.
    scheduler.Add("empty");
}

} // namespace

TEST(XmlWriter, StreamsTheTextADocumentWouldSave) {
    TBRXXMLDocument document;
    BuildTree(document.Root());
    TBRXXMLWriter writer;
    BuildTree(writer.Root());
    const std::string streamed = writer.Finish();
    EXPECT_EQ(streamed, document.SaveToString());
    TBRXXMLDocument back;
    // Ok and not Repaired: the odd characters of BuildTree were replaced while writing, so nothing
    // is left to replace on reading.
    ASSERT_EQ(back.LoadFromString(streamed).status, TBRXXMLLoadResult::Status::Ok);
    EXPECT_EQ(back.FindNode("scheduler").FindNode("tasks").Count(), 2u);
}

TEST(XmlWriter, WritesOutOfDocumentOrderAreDropped) {
    TBRXXMLWriter writer;
    TBRXXMLNode root = writer.Root().Add("root");
    // From here on `root` has a child, so it takes no more attributes, only further children.
    TBRXXMLNode first = root.Add("first");
    first.Attributes().SetValue("a", "1");
    TBRXXMLNode second = root.Add("second");   // closes first
    first.Attributes().SetValue("late", "x");  // dropped: first is closed
    EXPECT_TRUE(first.Add("child").IsEmpty()); // so is a child of it
    // Ends the start tag of `second`, after which no attribute can be added to it.
    second.Add("inner");
    second.Attributes().SetValue("late", "x");                  // dropped: second has children
    EXPECT_EQ(second.Attributes().GetValue("a", "def"), "def"); // nothing reads back
    // Both "late" attributes and the child of `first` are absent, and Finish closes the elements
    // still open.
    EXPECT_EQ(writer.Finish(),
              "<?xml version=\"1.0\"?>\n<root>\n  <first a=\"1\" />\n  <second>\n    <inner />\n  "
              "</second>\n</root>\n");
}

TEST(XmlCharacters, ReadingReplacesWhatXmlDoesNotAllowAndSaysSo) {
    using S = TBRXXMLLoadResult::Status;
    // U+FFFD, the replacement character, in UTF-8.
    const std::string fffd = "\xEF\xBF\xBD";
    struct Case {
        const char* what;
        std::string value; // as it stands in the file
        std::string read;
        S status;
    };
    // A faulty sequence gives one replacement however many bytes it has: 0xED 0xA0 0x80 becomes a
    // single U+FFFD, and so does a run of two stray continuation bytes. Two control characters
    // with a letter between them give two. The raw control text states its length because it
    // contains a zero byte.
    const Case cases[] = {
        {"plain", "Alarm &amp; more", "Alarm & more", S::Ok},
        {"allowed references", "a&#9;b&#x1F3B5;&#xE000;", "a\tb\xF0\x9F\x8E\xB5\xEE\x80\x80",
         S::Ok},
        {"other text", "\xC3\xA4\xE2\x82\xAC\xF0\x9F\x8E\xB5",
         "\xC3\xA4\xE2\x82\xAC\xF0\x9F\x8E\xB5", S::Ok},
        {"NUL reference", "Wake&#0;up", "Wake" + fffd + "up", S::Repaired},
        {"hex NUL reference", "Wake&#x00;up", "Wake" + fffd + "up", S::Repaired},
        {"control references", "a&#1;b&#x1F;c", "a" + fffd + "b" + fffd + "c", S::Repaired},
        {"surrogate reference", "a&#xD800;b", "a" + fffd + "b", S::Repaired},
        {"beyond Unicode", "a&#99999999999;b", "a" + fffd + "b", S::Repaired},
        {"raw control",
         std::string("a\x01"
                     "b\0c",
                     5),
         "a" + fffd + "b" + fffd + "c", S::Repaired},
        {"Latin-1", "Caf\xE9!", "Caf" + fffd + "!", S::Repaired},
        {"cut sequence", "a\xE2\x82", "a" + fffd, S::Repaired},
        {"lone continuations",
         "a\x80\x80"
         "b",
         "a" + fffd + "b", S::Repaired},
        {"overlong",
         "a\xC0\xAF"
         "b",
         "a" + fffd + "b", S::Repaired},
        {"encoded surrogate",
         "a\xED\xA0\x80"
         "b",
         "a" + fffd + "b", S::Repaired},
        {"non-character",
         "a\xEF\xBF\xBE"
         "b",
         "a" + fffd + "b", S::Repaired},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TBRXXMLDocument doc;
        // The declaration names ISO-8859-1, but the bytes are read as UTF-8 all the same. The byte
        // 0xE9 is therefore replaced and not taken as an accented letter.
        const TBRXXMLLoadResult r = doc.LoadFromString(
            "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><e name=\"" + c.value + "\"/>");
        EXPECT_EQ(r.status, c.status) << r.description;
        // A repaired document is usable but not complete, since some of its text was changed.
        EXPECT_EQ(r.Complete(), c.status == S::Ok);
        EXPECT_EQ(doc.FindNode("e").Attributes().GetValue("name"), c.read);
    }
    TBRXXMLDocument doc;
    // A character reference and a raw byte are counted together.
    EXPECT_EQ(doc.LoadFromString("<e a='&#0;' b='\x80'/>").description,
              "2 characters that are not UTF-8 or not allowed in XML replaced with U+FFFD");
}

TEST(XmlCharacters, LongTextsAreSearchedWholePastTabsAndCarriageReturns) {
    // Long enough for the blocks tested at once; an allowed control may share a block with
    // what must be replaced, or lie in the block before it. The search resumes after the
    // first replacement, between blocks, and the text ends inside one.
    const std::string fffd = "\xEF\xBF\xBD";
    for (const char allowed : {'\t', '\r', '\n'})
        for (const size_t at : {0, 5, 63, 64, 100})
            for (const size_t gap : {0, 1, 20, 64, 130}) {
                // 333 is no multiple of 64, so the last block is not full.
                std::string text(333, 'a');
                text[at] = allowed;
                // A copy, because the function changes its argument in place. With only the
                // allowed control in it, nothing may be replaced.
                std::string alone = text;
                EXPECT_EQ(BRXText::ReplaceNonXmlCharactersInDocument(alone), 0u);
                // For `at` 63 and `gap` 0 this is 64, the first byte of the next block of 64; the
                // largest is 100 + 1 + 130 = 231.
                const size_t bad = std::min<size_t>(at + 1 + gap, text.size() - 1);
                // Position 3 is always bad. The other one may lie before it, as 1 does for `at` 0
                // and `gap` 0, but never coincides with it, so two replacements are expected.
                text[3] = text[bad] = '\x01';
                std::string expected = text;
                // The later position goes first: U+FFFD takes three bytes in place of one and
                // would shift whatever follows it.
                expected.replace(std::max<size_t>(bad, 3), 1, fffd);
                expected.replace(std::min<size_t>(bad, 3), 1, fffd);
                EXPECT_EQ(BRXText::ReplaceNonXmlCharactersInDocument(text), 2u) << at << " " << bad;
                EXPECT_EQ(text, expected) << at << " " << bad;
            }
}

TEST(XmlCharacters, WritersEmitOnlyWhatXmlAllows) {
    const std::string fffd = "\xEF\xBF\xBD";
    // The length is given because the text contains a zero byte that would otherwise end it.
    std::string odd = std::string("a\0b\x01\x1F\tc\xE9\xED\xA0\x80\xEF\xBF\xBF", 14);
    odd += "\xF0\x9F\x8E\xB5";
    TBRXXMLDocument document;
    document.Root().Add("e").Attributes().SetValue("name", odd);
    TBRXXMLWriter writer;
    writer.Root().Add("e").Attributes().SetValue("name", odd);
    const std::string streamed = writer.Finish();
    EXPECT_EQ(streamed, document.SaveToString());
    EXPECT_TRUE(BRXText::IsXmlText(streamed));
    // The one character reference left is the tab's, which an attribute keeps only that way.
    EXPECT_EQ(streamed.find("&#"), streamed.rfind("&#09;")) << streamed;
    TBRXXMLDocument back;
    // Ok shows that the writer did the replacing and left nothing to repair.
    ASSERT_EQ(back.LoadFromString(streamed).status, TBRXXMLLoadResult::Status::Ok);
    // The three replacements after "c" stand for 0xE9 alone, for the encoded surrogate of three
    // bytes and for the non-character U+FFFF, also of three bytes.
    EXPECT_EQ(back.FindNode("e").Attributes().GetValue("name"),
              "a" + fffd + "b" + fffd + fffd + "\tc" + fffd + fffd + fffd + "\xF0\x9F\x8E\xB5");
}

namespace {

// "name:attribute a" of every child that Enum visits.
std::vector<std::string> Visited(TBRXXMLNode list) {
    std::vector<std::string> seen;
    list.Enum([&](TBRXXMLNode child) {
        // The number of child elements is added only if there are some: "c:2+1" is a "c" whose
        // attribute a is "2" and which has one child.
        seen.push_back(std::string(child.Name()) + ":" + child.Attributes().GetValue("a") +
                       (child.Count() ? "+" + std::to_string(child.Count()) : ""));
    });
    return seen;
}

} // namespace

TEST(XmlStreamedList, VisitsWhatAWholeParseWouldHold) {
    // Full of places where a simple search for tags goes wrong: a "list" under another parent and
    // a second one under the same, tags inside comments, values and CDATA, a '>' in a processing
    // instruction, and both kinds of quotes.
    const std::string text =
        "<?xml version=\"1.0\"?>\n<!-- a <b> -->\n<other><list><x a='no'/></list></other>\n"
        "<root r=\"1\"><first/><list n=\"2\">text<?pi > ?><!-- <c/> -->"
        "<c a=\"1 &gt; 0 /&gt;\"/><c a='&lt;\"/>'><list a='inner'/><![CDATA[</c>]]></c>"
        "<d\ta=\"x\" ></d >tail</list><list><late/></list></root>\n<!-- after -->";
    TBRXXMLDocument whole, streamed;
    ASSERT_EQ(whole.LoadFromString(text).status, TBRXXMLLoadResult::Status::Ok);
    // The path starts at the root level, so the "list" below "other" does not match.
    streamed.StreamChildrenOf("root/list");
    ASSERT_EQ(streamed.LoadFromString(text).status, TBRXXMLLoadResult::Status::Ok);
    const TBRXXMLNode list = streamed.FindNode("root").FindNode("list");
    // Only elements count: the text, the processing instruction and the comment between them do
    // not.
    EXPECT_EQ(list.Count(), 3u);
    EXPECT_EQ(list.Native().first_child(), pugi::xml_node()); // not in the tree
    EXPECT_EQ(list.Attributes().GetValue("n"), "2");
    // The "+1" is the inner "list" of the second "c"; its CDATA section is no element.
    const std::vector<std::string> expected = {"c:1 > 0 />", "c:<\"/>+1", "d:x"};
    EXPECT_EQ(Visited(whole.FindNode("root").FindNode("list")), expected);
    EXPECT_EQ(Visited(list), expected);
    EXPECT_EQ(Visited(list), expected); // again, from the same text
    // What is around the list is in the tree as usual.
    EXPECT_EQ(streamed.FindNode("root").Count(), 3u);
    EXPECT_EQ(streamed.FindNode("other").FindNode("list").Count(), 1u);
}

TEST(XmlStreamedList, APlainListIsSplitWhereAWholeParseSplitsIt) {
    // The form task files have, which is scanned the quick way: values with apostrophes and
    // slashes, one that runs over many bytes, nested elements of the list's own name, white
    // space before a '>'.
    const std::string text = "<root><list>\n <c a=\"it's / 1\" b=\"" + std::string(150, 'x') +
                             "\"/>\n <c a=\"2\"><list a=\"in\"><list/></list ></c>\n"
                             " <d a=\"3\" ></d>tail\n</list ></root>";
    TBRXXMLDocument whole, streamed;
    ASSERT_EQ(whole.LoadFromString(text).status, TBRXXMLLoadResult::Status::Ok);
    streamed.StreamChildrenOf("root/list");
    ASSERT_EQ(streamed.LoadFromString(text).status, TBRXXMLLoadResult::Status::Ok);
    const TBRXXMLNode list = streamed.FindNode("root").FindNode("list");
    EXPECT_EQ(list.Native().first_child(), pugi::xml_node()); // not in the tree
    // The child of "c" is the inner "list" alone; the one nested deeper belongs to that and is not
    // counted.
    const std::vector<std::string> expected = {"c:it's / 1", "c:2+1", "d:3"};
    EXPECT_EQ(Visited(whole.FindNode("root").FindNode("list")), expected);
    EXPECT_EQ(Visited(list), expected);
}

TEST(XmlStreamedList, ALongListIsVisitedInOrderAndABadChildEndsIt) {
    std::string items;
    constexpr int kItems = 5000; // many slices
    for (int i = 0; i < kItems; ++i)
        items += "  <item a=\"" + std::to_string(i) + "\"><sub/></item>\n";
    TBRXXMLDocument doc;
    doc.StreamChildrenOf("root/list");
    ASSERT_EQ(doc.LoadFromString("<root><list>\n" + items + "</list></root>").status,
              TBRXXMLLoadResult::Status::Ok);
    std::vector<std::string> seen = Visited(doc.FindNode("root").FindNode("list"));
    ASSERT_EQ(seen.size(), size_t{kItems});
    EXPECT_EQ(seen[4321], "item:4321+1");

    // A child that does not parse: those before it are visited, none after.
    const std::string bad = "  <item a=\"x\" b></item>\n";
    // Items 0 to 2999, the faulty one, then the whole list from 0 again, so there are plenty of
    // sound children after the fault that must not be visited.
    const std::string text = "<root><list>\n" + items.substr(0, items.find("<item a=\"3000\"")) +
                             bad + items + "</list></root>";
    // Loading does not look closely at each child, so the fault is still unknown here.
    ASSERT_EQ(doc.LoadFromString(text).status, TBRXXMLLoadResult::Status::Ok);
    seen = Visited(doc.FindNode("root").FindNode("list"));
    EXPECT_EQ(seen.size(), 3000u);
    // Visiting has changed the result of the load. Whoever needs the whole list must ask LastLoad
    // after Enum and not only after loading.
    EXPECT_EQ(doc.LastLoad().status, TBRXXMLLoadResult::Status::Malformed);
    TBRXXMLDocument whole; // which says where in the text it goes wrong
    EXPECT_EQ(whole.LoadFromString(text).description, doc.LastLoad().description);
}

TEST(XmlStreamedList, AListThatDoesNotHoldTogetherIsMalformedWhereverItIsFound) {
    using S = TBRXXMLLoadResult::Status;
    // In the fifth text the first <i/> is visited before the open <i> is found, hence one child.
    // In the sixth the text breaks off, which loading already notices, so nothing is visited. A
    // text without the list gives an empty handle and stays Ok.
    const struct {
        const char* text;
        S status;     // after the list is visited
        size_t count; // of the children visited
        bool upFront; // Malformed already on load: the text's end does not show the list's
    } cases[] = {
        {"<!DOCTYPE root><root><list><i/><i/></list></root>", S::Ok, 2, false},
        {"<root><list/></root>", S::Ok, 0, false},
        {"<root><list><i/><!-- <j/> --><i>text</i></list></root>", S::Ok, 2, false},
        {"<root><list><i/></list></root><!-- after -->", S::Ok, 1, false},
        {"<root><list><i/><i></list></root>", S::Malformed, 1, false},
        {"<root><list><i/><i/>", S::Malformed, 0, true},
        {"<root><list><i/><i/></list>", S::Malformed, 0, true},
        {"<root><list><i a='1/></list></root>", S::Malformed, 0, false},
        {"<root><other/></root>", S::Ok, 0, false},
        {"<root><list><i><a></b></i></list></root>", S::Malformed, 0, false},
        {"<root><list><i=\"/\"/><i/></list></root>", S::Malformed, 0, false},
        {"<root><list><i a='1'/></lis></root>", S::Malformed, 0, true},
        {"<root><list><i a='x\"' b=\"y'/></list></root>", S::Malformed, 0, false},
        {"<root><list><i a=\"x/><j b=\"y\"/></list></root>", S::Malformed, 0, false},
        {"<root><list><i/></list><x/></list></root>", S::Malformed, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Counting and visiting must each find the fault when they come first, and must agree in
        // either order.
        for (const bool countFirst : {false, true}) {
            TBRXXMLDocument doc;
            doc.StreamChildrenOf("root/list");
            EXPECT_EQ(doc.LoadFromString(c.text).status, c.upFront ? S::Malformed : S::Ok);
            const TBRXXMLNode list = doc.FindNode("root").FindNode("list");
            if (countFirst) {
                EXPECT_EQ(list.Count(), c.count);
            }
            EXPECT_EQ(Visited(list).size(), c.count);
            // Counted again after the visit: the number must not change once the fault is known.
            EXPECT_EQ(list.Count(), c.count);
            EXPECT_EQ(doc.LastLoad().status, c.status);
            if (c.status == S::Malformed) { // the place is a whole parse's
                TBRXXMLDocument whole;
                EXPECT_EQ(doc.LastLoad().description, whole.LoadFromString(c.text).description);
            }
        }
    }
}

TEST(XmlStreamedList, WhatTheSlicesFindLateIsReadAsAWholeParseReadsIt) {
    using S = TBRXXMLLoadResult::Status;
    std::string items;
    constexpr int kItems = 5000; // many slices
    for (int i = 0; i < kItems; ++i)
        items += "  <item a=\"" + std::to_string(i) + "\"><sub/></item>\n";
    // The place of the change lies well inside the list, behind 3000 sound items.
    const size_t at = items.find("<item a=\"3000\"");
    // Puts `inserted` before item 3000 and `after` behind the end of the list, still inside the
    // root.
    const auto list = [&](const std::string& inserted, const std::string& after = {}) {
        return "<root><list>\n" + items.substr(0, at) + inserted + items.substr(at) + "</list>" +
               after + "</root>";
    };
    const struct {
        const char* what;
        std::string text;
        S status;
    } cases[] = {
        // From there on as the scan divides the list.
        {"a comment", list("<!-- <x/> -->"), S::Ok},
        // From there on as a whole parse reads it: the first list is the one streamed.
        {"a second list", list("", "<list><x/></list>"), S::Ok},
        // Up to the fault.
        {"an element left open", list("<item>"), S::Malformed},
        {"a stray end tag", list("</list>"), S::Malformed},
        {"a quote in a name", list("<it\"em/>"), S::Malformed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TBRXXMLDocument doc;
        doc.StreamChildrenOf("root/list");
        // Even the faulty texts load as Ok, because their ends look right.
        EXPECT_EQ(doc.LoadFromString(c.text).status, S::Ok);
        const std::vector<std::string> seen = Visited(doc.FindNode("root").FindNode("list"));
        EXPECT_EQ(doc.LastLoad().status, c.status);
        if (c.status == S::Ok) {
            // Neither the comment nor the second list adds a child: "x" is not visited.
            ASSERT_EQ(seen.size(), size_t{kItems});
        } else {
            EXPECT_EQ(seen.size(), 3000u); // every child before the fault
            TBRXXMLDocument whole;
            EXPECT_EQ(doc.LastLoad().description, whole.LoadFromString(c.text).description);
        }
        // Numbers without a gap show that no child is lost or visited twice where the way of
        // reading changes.
        for (size_t i = 0; i < seen.size(); ++i)
            ASSERT_EQ(seen[i], "item:" + std::to_string(i) + "+1");
    }
}

// Texts of the plain form, each with what makes it harder to read than the last.
const char* const kPlainTexts[] = {
    "",
    " \r\n\t ",
    "<a/>",
    "<a></a>",
    "<a />  <b\t/>\n<c\r\n></c >",
    "<task id=\"{A1}\" name=\"Rock &amp; Roll &lt;live&gt; &quot;1&quot; &apos;2&apos;\">"
    "<event type=\"0\" value=\"2026-03-03T01:10:00.000\"/><actions><action class=\"X\" "
    "v = '1' w= \"it's\" x ='a\"b'/></actions></task>",
    "<_a:b.c-d9 e.f-g:h_=\"\" i=''><j/><j><j/></j></_a:b.c-d9>",
    "<a b=\"1 > 0 / 2\" b=\"dup\"/>",
    "<a b=\"&amp;&amp;\"/><a b=\"&amp;lt;\"/>",
};

TEST(XmlPlainTree, ReadsWhatPugixmlReads) {
    for (const char* text : kPlainTexts) {
        SCOPED_TRACE(text);
        std::string copy = text;
        TXmlPlainTree tree;
        ASSERT_TRUE(tree.Parse(copy.data(), copy.size()));
        // Both trees are dumped in the same form, so the texts can be compared directly.
        EXPECT_EQ(xmldump::Dump(tree), xmldump::DumpPugixmlFragment(text));
    }
    // A long list, and values over several blocks of the scan.
    std::string text;
    // Values run from 0 to 39 bytes, so their ends fall at varying places within a block, and
    // every third one ends in a reference that has to be decoded.
    for (int i = 0; i < 300; ++i)
        text += "<item n=\"" + std::to_string(i) + "\" v=\"" + std::string(i % 40, 'x') +
                (i % 3 ? "" : "&amp;") + "\"><sub/></item>\n";
    std::string copy = text;
    TXmlPlainTree tree;
    ASSERT_TRUE(tree.Parse(copy.data(), copy.size()));
    EXPECT_EQ(xmldump::Dump(tree), xmldump::DumpPugixmlFragment(text));

    // A slice of a longer text, which reading may look past: white space after the slice is
    // not the slice's, and a name or value it cuts off does not end at the cut.
    const std::string longer = "<a b=\"1\"/>\n  <c d=\"2\"/></list>";
    // 10 bytes are exactly the first element; the white space and the "c" element lie behind the
    // slice.
    ASSERT_TRUE(tree.Parse(longer.data(), 10));
    EXPECT_EQ(xmldump::Dump(tree), xmldump::DumpPugixmlFragment(longer.substr(0, 10)));
    // The cuts fall after "<", before the attribute's name, after the opening quote and inside the
    // value. The bytes that would complete the element are there in memory but must not be used.
    for (const size_t cut : {14, 16, 19, 20})
        EXPECT_FALSE(tree.Parse(longer.data(), cut)) << longer.substr(0, cut);

    // In parts of about `enough` bytes, each ending after a whole element: together the same,
    // decoded values too.
    for (const size_t enough : {size_t{1}, size_t{7}, size_t{100}, size_t{5000}}) {
        SCOPED_TRACE(enough);
        std::string parts;
        size_t partCount = 0;
        // Parsed() tells how many bytes the last call took, so each part starts where the one
        // before it ended.
        for (size_t at = 0; at < copy.size(); at += tree.Parsed(), ++partCount) {
            ASSERT_TRUE(tree.Parse(copy.data() + at, copy.size() - at, enough));
            // Only the last part may be shorter than `enough`, as the text runs out there.
            ASSERT_TRUE(tree.Parsed() >= enough || at + tree.Parsed() == copy.size());
            parts += xmldump::Dump(tree);
        }
        EXPECT_EQ(parts, xmldump::DumpPugixmlFragment(text));
        // With 1 byte asked for, a part ends after the first whole element, which gives at least
        // one part for each of the 300 items.
        EXPECT_GE(partCount, enough == 1 ? 300u : copy.size() / (enough + 60));
    }
}

TEST(XmlPlainTree, LeavesAllElseToPugixml) {
    // False does not mean malformed: "&#38;" or a comment is sound XML, while "<a></b>" is not. It
    // says only that the text is outside the plain form and has to be read by pugixml.
    for (const char* text : {"text<a/>",
                             "<a/>text",
                             "<a>text</a>",
                             "<!-- c --><a/>",
                             "<?pi?><a/>",
                             "<a><![CDATA[x]]></a>",
                             "<!DOCTYPE a><a/>",
                             "<a>",
                             "<a></b>",
                             "</a>",
                             "<a/></a>",
                             "<a b/>",
                             "<a b=1/>",
                             "<a b=\"1\"c=\"2\"/>",
                             "<a b=\"1/>",
                             "<a b='1\"/>",
                             "<a/ >",
                             "<1a/>",
                             "<-a/>",
                             "<a$/>",
                             "<\xC3\xA9/>",
                             "<a \xC3\xA9=\"1\"/>",
                             "<a b=\"&#38;\"/>",
                             "<a b=\"&foo;\"/>",
                             "<a b=\"&amp\"/>",
                             "<a b=\"x<y\"/>",
                             "<a b=\"x\ty\"/>",
                             "<a b=\"x\ny\"/>",
                             "<a b=\"x\ry\"/>",
                             "<a",
                             "<a b=\"1\"",
                             "<a b=\"1\" /",
                             "<",
                             "</",
                             "<a></a",
                             "<a></ a>"}) {
        SCOPED_TRACE(text);
        std::string copy = text;
        TXmlPlainTree tree;
        EXPECT_FALSE(tree.Parse(copy.data(), copy.size()));
    }
    std::string withNul = "<a b=\"x\0y\"/>";
    TXmlPlainTree tree;
    EXPECT_FALSE(tree.Parse(withNul.data(), withNul.size()));
}

// Every text one change away from a plain one is read as pugixml reads it, or left to it.
TEST(XmlPlainTree, NoTextOneChangeAwayIsReadOtherwiseThanByPugixml) {
    // The richest of the plain texts, with references, both kinds of quotes, blanks around '=' and
    // nested elements.
    const std::string base = kPlainTexts[5];
    // Markup characters, blanks, characters of names, a byte outside ASCII and the zero byte:
    // those at which a scan has to decide something.
    const std::string bytes = std::string("<>/=\"'&; \t\na0-:._\x80", 19) + std::string(1, '\0');
    int accepted = 0;
    const auto check = [&](const std::string& text) {
        std::string copy = text;
        TXmlPlainTree tree;
        // Refusing is always allowed, since pugixml then reads the text. Only an accepted text can
        // be wrong.
        if (!tree.Parse(copy.data(), copy.size()))
            return;
        ++accepted;
        // A failed ASSERT leaves just this lambda, so the loops go on and report further texts
        // too.
        ASSERT_EQ(xmldump::DumpPugixmlFragment(text), xmldump::Dump(tree)) << text;
    };
    // At each position one byte is left out, replaced by every byte of `bytes`, and preceded by
    // every one of them.
    for (size_t i = 0; i < base.size(); ++i) {
        check(base.substr(0, i) + base.substr(i + 1));
        for (const char c : bytes) {
            check(base.substr(0, i) + c + base.substr(i + 1));
            check(base.substr(0, i) + c + base.substr(i));
        }
    }
    EXPECT_GT(accepted, 1000); // the check compared something
}
