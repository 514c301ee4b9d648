// The form-text parser: values of every kind, nesting, and the faults it reports.
#include "platform/streaming/FormParser.h"

#include "platform/core/Exception.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <utility>

using namespace ximage3;

namespace {

// Feeds short form texts to ParseFormText and checks the tree it returns, in which objects hold
// properties and child objects, and each property has a typed value and a line number. Single
// values go through ValueOf, which wraps the text as the sole property of an object; a value that
// ends too early or spills over then shows up as a fault or a wrong property count. NestedText
// makes the deep inputs, both for the accepted limit and for the refusals. Faults arrive as
// EReadError, with the line at the start of the message.
FormValue ValueOf(const std::string& text) {
    FormObject o = ParseFormText("object A: TA\n  P = " + text + "\nend\n");
    EXPECT_EQ(o.Properties.size(), 1u);
    return o.Properties.at(0).Value;
}

TEST(FormParser, ReadsObjectsPropertiesAndNesting) {
    const char* text = R"(object Form1: TForm1
  Left = 192
  Caption = 'Bitmap Rotation Demo'
  Font.Height = -11
  BorderIcons = [biSystemMenu, biMinimize]
  OnCreate = FormCreate
  object xmg: TXImage3
    Left = 8
  end
  object Button1: TButton
    Caption = '&Rotate Image'
    object Inner: TPanel
    end
  end
end
)";
    FormObject root = ParseFormText(text);
    EXPECT_EQ(root.Name, "Form1");
    EXPECT_EQ(root.ClassName, "TForm1");
    EXPECT_EQ(root.Line, 1);
    // Counts the form's own properties; those of nested objects stay with their objects. A dotted
    // name such as Font.Height is one property, not an object of its own.
    ASSERT_EQ(root.Properties.size(), 5u);
    EXPECT_EQ(root.Properties[2].Name, "Font.Height");
    EXPECT_EQ(root.Properties[2].Value.Int, -11);
    EXPECT_EQ(root.Properties[2].Line, 4);
    EXPECT_EQ(root.Properties[4].Value.Type, FormValue::Identifier);
    EXPECT_EQ(root.Properties[4].Value.Text, "FormCreate");
    ASSERT_EQ(root.Children.size(), 2u);
    EXPECT_EQ(root.Children[0].Name, "xmg");
    EXPECT_EQ(root.Children[0].ClassName, "TXImage3");
    EXPECT_EQ(root.Children[0].Line, 7);
    EXPECT_EQ(root.Children[1].Properties.at(0).Value.Text, "&Rotate Image");
    ASSERT_EQ(root.Children[1].Children.size(), 1u);
    EXPECT_EQ(root.Children[1].Children[0].Name, "Inner");
}

TEST(FormParser, ObjectWithoutNameAndKeywordsInAnyCase) {
    // Without a colon the single word is the class, and the name stays empty. The text also has CR
    // LF line ends and no line end after the last keyword.
    FormObject o = ParseFormText("OBJECT TThing\r\n  X = 1\r\nEnd");
    EXPECT_EQ(o.Name, "");
    EXPECT_EQ(o.ClassName, "TThing");
    EXPECT_EQ(o.Properties.at(0).Value.Int, 1);
}

struct IntegerCase {
    const char* Text;
    std::int64_t Value;
};

TEST(FormParser, Integers) {
    // '$' starts a hexadecimal number, which may fill all 64 bits and is then read as two's
    // complement: sixteen F digits give -1. $8000000000000000 gives INT64_MIN with or without the
    // minus, since negating that bit pattern yields the same pattern. So -$10 is -16, with the
    // sign in front of the '$'.
    const IntegerCase cases[] = {
        {"0", 0},
        {"416", 416},
        {"-11", -11},
        {"+7", 7},
        {"$FF", 255},
        {"-$10", -16},
        {"$FFFFFFFFFFFFFFFF", -1},
        {"-$8000000000000000", INT64_MIN},
        {"$8000000000000000", INT64_MIN},
        {"2147483647", 2147483647},
        {"-2147483648", -2147483648LL},
    };
    for (const IntegerCase& c : cases) {
        SCOPED_TRACE(c.Text);
        FormValue v = ValueOf(c.Text);
        EXPECT_EQ(v.Type, FormValue::Integer);
        EXPECT_EQ(v.Int, c.Value);
    }
}

TEST(FormParser, Floats) {
    FormValue v = ValueOf("1.25");
    EXPECT_EQ(v.Type, FormValue::Float);
    EXPECT_DOUBLE_EQ(v.Real, 1.25);
    // The exponent is applied to the signed number: -2.5 times 100. Both test values are exact in
    // binary.
    EXPECT_DOUBLE_EQ(ValueOf("-2.5e2").Real, -250.0);
}

struct StringCase {
    const char* Text;
    const char* Value;
};

TEST(FormParser, Strings) {
    // Inside quotes a doubled quote stands for one, so four quotes in a row are a string of one
    // quote. '#' gives a character by its code, in decimal or after '$' in hexadecimal, and joins
    // its neighbours without a '+'. A '+' joins parts too, even across a line end. Codes above 127
    // become UTF-8: #233 takes two bytes, #8364 three.
    const StringCase cases[] = {
        {"''", ""},
        {"'plain'", "plain"},
        {"'It''s'", "It's"},
        {"''''", "'"},
        {"#65#66", "AB"},
        {"'a'#13#10'b'", "a\r\nb"},
        {"'x'#39'y'", "x'y"},
        {"#$41", "A"},
        {"#233", "\xC3\xA9"},      // é as UTF-8
        {"#8364", "\xE2\x82\xAC"}, // €
        {"'one ' +\n    'two'", "one two"},
        {"'a' + #66 + 'c'", "aBc"},
    };
    for (const StringCase& c : cases) {
        SCOPED_TRACE(c.Text);
        FormValue v = ValueOf(c.Text);
        EXPECT_EQ(v.Type, FormValue::String);
        EXPECT_EQ(v.Text, c.Value);
    }
}

TEST(FormParser, IdentifiersSetsListsAndBinary) {
    FormValue id = ValueOf("poDesktopCenter");
    EXPECT_EQ(id.Type, FormValue::Identifier);
    EXPECT_EQ(id.Text, "poDesktopCenter");

    FormValue set = ValueOf("[biSystemMenu, biMinimize]");
    EXPECT_EQ(set.Type, FormValue::Set);
    EXPECT_EQ(set.Names, (std::vector<std::string>{"biSystemMenu", "biMinimize"}));
    // An empty pair of brackets keeps the type Set, so it can be told from an absent value.
    FormValue empty = ValueOf("[]");
    EXPECT_EQ(empty.Type, FormValue::Set);
    EXPECT_TRUE(empty.Names.empty());

    // List items are separated by white space, not commas, and may be of different types.
    FormValue list = ValueOf("(\n 'a'\n 'b' 3)");
    EXPECT_EQ(list.Type, FormValue::List);
    ASSERT_EQ(list.Items.size(), 3u);
    EXPECT_EQ(list.Items[1].Text, "b");
    EXPECT_EQ(list.Items[2].Int, 3);

    // Two hexadecimal digits make one byte, and line breaks between them are skipped: 0A1B and FF
    // give three bytes, kept raw in Text.
    FormValue bin = ValueOf("{\n  0A1B\n  FF}");
    EXPECT_EQ(bin.Type, FormValue::Binary);
    EXPECT_EQ(bin.Text, std::string("\x0A\x1B\xFF", 3));
}

TEST(FormParser, LineNumbersCountContinuedStrings) {
    FormObject o = ParseFormText("object A: TA\n  S = 'x' +\n 'y'\n  T = 2\nend");
    EXPECT_EQ(o.Properties.at(1).Line, 4);
}

// n objects, each nested in the one before; the innermost has a property of `lists` nested lists.
std::string NestedText(int objects, int lists) {
    std::string text;
    // One object per line, so object number n opens on line n, and the list property comes on line
    // objects + 1. The lines expected for the nesting faults rest on this layout.
    for (int i = 0; i < objects; ++i) text += "object O" + std::to_string(i) + ": TO\n";
    if (lists > 0) text += "  L = " + std::string(lists, '(') + std::string(lists, ')') + "\n";
    for (int i = 0; i < objects; ++i) text += "end\n";
    return text;
}

// Objects and lists together may nest 64 levels deep.
TEST(FormParser, NestingUpToSixtyFourLevelsIsRead) {
    // Each pair adds up to 64: objects alone, almost all lists, and a mix, which shows that both
    // draw on one shared limit.
    for (const auto& [objects, lists] : {std::pair{64, 0}, {1, 63}, {30, 34}}) {
        SCOPED_TRACE(std::to_string(objects) + " objects, " + std::to_string(lists) + " lists");
        FormObject o = ParseFormText(NestedText(objects, lists));
        int depth = 1;
        // Follows the first child down to the innermost object. Lists are not children, so the
        // count has to match the number of objects alone.
        for (const FormObject* p = &o; !p->Children.empty(); p = &p->Children[0]) ++depth;
        EXPECT_EQ(depth, objects);
    }
}

struct FaultCase {
    const char* What;
    const char* Text;
    const char* Message; // the start of the message
};

TEST(FormParser, ReportsFaultsWithTheirLine) {
    // Deeper nesting is refused before it can exhaust the stack (found by fuzzing: a few
    // thousand '(' overflowed it).
    const std::string deepObjects = NestedText(65, 0), deepLists = NestedText(1, 64),
                      deepBoth = NestedText(40, 25), fuzzed = NestedText(1, 100000);
    const FaultCase cases[] = {
        {"objects 65 deep", deepObjects.c_str(), "line 65: nesting deeper than 64 levels"},
        {"lists 64 deep in an object", deepLists.c_str(), "line 2: nesting deeper than 64 levels"},
        {"objects and lists 65 deep", deepBoth.c_str(), "line 41: nesting deeper than 64 levels"},
        {"100000 open lists", fuzzed.c_str(), "line 2: nesting deeper than 64 levels"},
        {"empty text", "", "line 1: expected 'object'"},
        {"no object keyword", "thing A: TA\nend", "line 1: expected 'object'"},
        {"missing class", "object A:\nend", "line 2: expected a class name"},
        {"missing end", "object A: TA\n  X = 1\n", "line 3: missing 'end' of object A"},
        {"nested missing end", "object A: TA\n object B: TB\nend",
         "line 3: missing 'end' of object A"},
        {"missing equals", "object A: TA\n  X 1\nend", "line 2: expected '=' after X"},
        {"missing value", "object A: TA\n  X =\nend", "line 3: expected a value"},
        {"unterminated string", "object A: TA\n  S = 'abc\nend", "line 2: unterminated string"},
        {"bad char code", "object A: TA\n  S = #\nend", "line 2: expected a character code"},
        {"dangling plus", "object A: TA\n  S = 'a' + X\nend",
         "line 2: expected a string after '+'"},
        {"unclosed set", "object A: TA\n  S = [a, b\nend", "line 3: expected ',' or ']'"},
        {"number glued to letters", "object A: TA\n  X = 12ab\nend",
         "line 2: bad character after a number"},
        {"number too large", "object A: TA\n  X = 99999999999999999999\nend",
         "line 2: number out of range"},
        {"collection", "object A: TA\n  Items = <>\nend", "line 2: collections are not supported"},
        {"odd binary", "object A: TA\n  D = {ABC}\nend",
         "line 2: odd number of hexadecimal digits"},
        {"property after child", "object A: TA\n object B: TB\n end\n X = 1\nend",
         "line 4: property after a nested object in A"},
        {"text after end", "object A: TA\nend\nobject B: TB\nend",
         "line 3: text after the final 'end'"},
        {"bad dotted name", "object A: TA\n  Font. = 1\nend", "line 2: expected a name after '.'"},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.What);
        try {
            // The result is ignored, because returning at all is the failure. An exception of
            // another type is not caught below and fails the test as well.
            ParseFormText(c.Text);
            ADD_FAILURE() << "no error raised";
        } catch (const EReadError& e) {
            // rfind with position 0 can match just at the very start, so this is a prefix test;
            // the message may go on after the expected part, and is printed whole on a mismatch.
            EXPECT_EQ(e.Message.rfind(c.Message, 0), 0u) << e.Message;
        }
    }
}

} // namespace
