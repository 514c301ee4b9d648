/*
 * Turns form text into a tree of FormObject values in one pass, by recursive descent over the
 * characters with no separate token stage. ParseFormText gives the text to a fresh Parser, whose
 * ParseRoot calls ParseObject, which calls itself for nested objects and ParseValue for what
 * follows each '='. All of these advance one shared position and line count, and they look ahead
 * by saving and restoring them. The first fault throws EReadError with the current line, so a
 * caller gets either a whole tree or none.
 */
#include "platform/streaming/FormParser.h"

#include "platform/core/Exception.h"

#include <cctype>
#include <charconv>
#include <cstdlib>

namespace ximage3 {

const char* FormValueKindName(FormValue::Kind kind) {
    switch (kind) {
    case FormValue::Integer:
        return "integer";
    case FormValue::Float:
        return "float";
    case FormValue::String:
        return "string";
    case FormValue::Identifier:
        return "identifier";
    case FormValue::Set:
        return "set";
    case FormValue::List:
        return "list";
    case FormValue::Binary:
        return "binary data";
    }
    // Reached only by a value outside the enumerators, since each of them returns above.
    return "value";
}

namespace {

bool IsIdentStart(char c) {
    // The cast matters: isalpha and isalnum are undefined for a negative char, which a UTF-8 byte
    // may be where char is signed.
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}
bool IsIdentChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Used for the keywords alone; names are stored as written. The size test also keeps b[i] in
// range.
bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) !=
            std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Example: 0x20AC takes the three-byte branch and appends E2 82 AC. The caller has already refused
// codes above 0x10FFFF, so four bytes are always enough.
void AppendUtf8(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// The value 0 to 15, or -1 for any other character, which is how the scanning loops find the end
// of the digits.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Holds the state of one parse. It views the text without copying it, so the text must outlive the
// parser; the tree it returns owns its strings.
class Parser {
public:
    explicit Parser(std::string_view text) : text_(text) {}

    FormObject ParseRoot() {
        SkipBlanks();
        FormObject root = ParseObject();
        SkipBlanks();
        // Only blanks and comments may follow the root object; a second top-level object is
        // refused.
        if (!AtEnd()) Fail("text after the final 'end'");
        return root;
    }

private:
    [[noreturn]] void Fail(const std::string& what) const {
        throw EReadError("line " + std::to_string(line_) + ": " + what);
    }

    // Objects and lists nest by recursion: a cap keeps any text from exhausting the stack.
    static constexpr int MaxNesting = 64;
    // Counts one level for as long as it is in scope, and gives it back on return and on a throw.
    // The test comes before the increment because a constructor that throws gets no destructor
    // call. Objects and lists share the count: inside 60 nested objects, only 4 levels of list
    // remain.
    struct Nested {
        explicit Nested(Parser& p) : parser(p) {
            if (parser.depth_ == MaxNesting)
                parser.Fail("nesting deeper than " + std::to_string(MaxNesting) + " levels");
            ++parser.depth_;
        }
        ~Nested() { --parser.depth_; }
        Parser& parser;
    };

    bool AtEnd() const { return pos_ >= text_.size(); }
    // The '\0' at the end matches no character class or punctuation tested here, so callers can
    // test Peek() without checking for the end first.
    char Peek() const { return AtEnd() ? '\0' : text_[pos_]; }

    // Spaces, tabs, line ends and // comments.
    void SkipBlanks() {
        // A comment is skipped up to its line end but not past it, so that the next round sees the
        // '\n' and counts the line. Every '\n' passed must go through here to keep line_ right.
        while (!AtEnd()) {
            char c = text_[pos_];
            if (c == '\n') {
                ++line_;
                ++pos_;
            } else if (c == ' ' || c == '\t' || c == '\r') {
                ++pos_;
            } else if (c == '/' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '/') {
                while (!AtEnd() && text_[pos_] != '\n') ++pos_;
            } else {
                break;
            }
        }
    }

    // Empty, with nothing consumed, when no identifier starts at the position. It skips no blanks
    // itself, so callers do that first.
    std::string_view Word() {
        std::size_t start = pos_;
        if (!IsIdentStart(Peek())) return {};
        while (!AtEnd() && IsIdentChar(text_[pos_])) ++pos_;
        return text_.substr(start, pos_ - start);
    }

    // An identifier, or a dotted one ("Font.Height") when dotted is set.
    std::string Identifier(const char* what, bool dotted = false) {
        SkipBlanks();
        std::string_view first = Word();
        if (first.empty()) Fail(std::string("expected ") + what);
        std::string name(first);
        // No blanks are skipped around the dot: "Font.Height" is one name, while "Font .Height"
        // ends at "Font".
        while (dotted && Peek() == '.') {
            ++pos_;
            std::string_view next = Word();
            if (next.empty()) Fail(std::string("expected a name after '.' in ") + name);
            name += '.';
            name += next;
        }
        return name;
    }

    void Expect(char c, const std::string& what) {
        SkipBlanks();
        if (Peek() != c) Fail("expected " + what);
        ++pos_;
    }

    // Peeks at the next word without consuming it.
    std::string_view NextWord() {
        SkipBlanks();
        // Saved after the blanks are skipped, so these stay consumed. The caller can then trust
        // AtEnd(), line_ and a direct call of Word() at this point.
        std::size_t save = pos_;
        std::string_view w = Word();
        pos_ = save;
        return w;
    }

    FormObject ParseObject() {
        const Nested nested(*this);
        SkipBlanks();
        FormObject object;
        // Taken after the blanks and before the keyword, so that it is the line the object starts
        // on.
        object.Line = line_;
        std::string_view keyword = Word();
        if (!EqualsNoCase(keyword, "object") && !EqualsNoCase(keyword, "inherited"))
            Fail("expected 'object'");
        std::string first = Identifier("an object name or class name");
        SkipBlanks();
        // Only the character after the first name tells what it was: in "object Button1: TButton"
        // it is the object's name, in "object TButton" its class.
        if (Peek() == ':') {
            ++pos_;
            object.Name = std::move(first);
            object.ClassName = Identifier("a class name");
            if (EqualsNoCase(object.ClassName, "end")) Fail("expected a class name");
        } else {
            object.ClassName = std::move(first);
        }
        for (;;) {
            std::string_view next = NextWord();
            // Tested before the word is used, because an empty word means either the end of the
            // text or a character that starts no name. The second case falls through to Identifier
            // below, which reports it.
            if (AtEnd()) Fail("missing 'end' of object " + Describe(object));
            if (EqualsNoCase(next, "end")) {
                Word();
                return object;
            }
            if (EqualsNoCase(next, "object") || EqualsNoCase(next, "inherited")) {
                object.Children.push_back(ParseObject());
                continue;
            }
            // Properties must all come before the first nested object. The tree keeps the two in
            // separate lists, so it could not record a mixed order.
            if (!object.Children.empty())
                Fail("property after a nested object in " + Describe(object));
            FormProperty property;
            property.Line = line_;
            property.Name = Identifier("a property name, 'object' or 'end'", true);
            Expect('=', "'=' after " + property.Name);
            property.Value = ParseValue();
            object.Properties.push_back(std::move(property));
        }
    }

    static std::string Describe(const FormObject& o) {
        return o.Name.empty() ? o.ClassName : o.Name;
    }

    // The first character alone selects the kind of value. Each branch consumes exactly its own
    // value, leaving what follows to the caller.
    FormValue ParseValue() {
        SkipBlanks();
        char c = Peek();
        FormValue v;
        if (c == '\'' || c == '#') {
            v.Type = FormValue::String;
            v.Text = ParseString();
        } else if (IsDigit(c) || c == '-' || c == '+' || c == '$') {
            v = ParseNumber();
        } else if (IsIdentStart(c)) {
            std::string_view word = NextWord();
            // Catches a missing value: in "Caption =" followed by "end", the keyword would
            // otherwise become the value and the object would lose its end.
            if (EqualsNoCase(word, "end") || EqualsNoCase(word, "object")) Fail("expected a value");
            v.Type = FormValue::Identifier;
            v.Text = Identifier("a value", true);
        } else if (c == '[') {
            ++pos_;
            v.Type = FormValue::Set;
            SkipBlanks();
            // An empty set "[]" is valid. After a comma another element is required, so "[a,]"
            // fails in Identifier.
            if (Peek() != ']') {
                for (;;) {
                    v.Names.push_back(Identifier("a set element"));
                    SkipBlanks();
                    if (Peek() == ',') {
                        ++pos_;
                        continue;
                    }
                    break;
                }
            }
            Expect(']', "',' or ']' in a set");
        } else if (c == '(') {
            ++pos_;
            // Lists recurse through ParseValue, so they count towards the same nesting limit as
            // objects.
            const Nested nested(*this);
            v.Type = FormValue::List;
            for (;;) {
                SkipBlanks();
                if (AtEnd()) Fail("missing ')' of a list");
                if (Peek() == ')') break;
                // Items are separated by blanks, not commas, and may be of mixed kinds, including
                // further lists.
                v.Items.push_back(ParseValue());
            }
            ++pos_;
        } else if (c == '{') {
            ++pos_;
            v.Type = FormValue::Binary;
            // The first digit of a byte waits here until the second arrives; -1 means none is
            // waiting. For {0A1B}, 0 and 10 give byte 10, then 1 and 11 give byte 27. Blanks may
            // stand anywhere, even between the two digits of one byte.
            int high = -1;
            for (;;) {
                SkipBlanks();
                if (AtEnd()) Fail("missing '}' of binary data");
                char h = text_[pos_++];
                if (h == '}') break;
                int d = HexDigit(h);
                if (d < 0) Fail("bad character in binary data");
                if (high < 0) {
                    high = d;
                } else {
                    v.Text += static_cast<char>(high * 16 + d);
                    high = -1;
                }
            }
            if (high >= 0) Fail("odd number of hexadecimal digits in binary data");
        } else if (c == '<') {
            Fail("collections are not supported");
        } else {
            Fail("expected a value");
        }
        return v;
    }

    // Leaves Type at its default, Integer, unless a fraction or an exponent is found. Examples:
    // "$1F" gives 31, "-$1" gives -1, "1.5" and "2e3" give floats.
    FormValue ParseNumber() {
        FormValue v;
        std::size_t start = pos_;
        bool negative = false;
        if (Peek() == '-' || Peek() == '+') {
            negative = Peek() == '-';
            ++pos_;
        }
        if (Peek() == '$') {
            ++pos_;
            std::size_t digits = pos_;
            while (!AtEnd() && HexDigit(text_[pos_]) >= 0) ++pos_;
            std::uint64_t value = 0;
            auto [end, ec] = std::from_chars(text_.data() + digits, text_.data() + pos_, value, 16);
            if (digits == pos_ || ec != std::errc()) Fail("bad hexadecimal number");
            // Sixty-four bits as written, two's complement: negated unsigned, so that
            // -$8000000000000000 is no overflow.
            v.Int = static_cast<std::int64_t>(negative ? 0 - value : value);
        } else {
            std::size_t digits = pos_;
            while (!AtEnd() && IsDigit(text_[pos_])) ++pos_;
            if (digits == pos_) Fail("expected a number");
            bool real = false;
            // The dot is taken only when a digit follows it, so "1.5" is a float but "1." stops
            // after the 1.
            if (Peek() == '.' && pos_ + 1 < text_.size() && IsDigit(text_[pos_ + 1])) {
                real = true;
                ++pos_;
                while (!AtEnd() && IsDigit(text_[pos_])) ++pos_;
            }
            if (Peek() == 'e' || Peek() == 'E') {
                real = true;
                ++pos_;
                if (Peek() == '-' || Peek() == '+') ++pos_;
                if (!IsDigit(Peek())) Fail("bad exponent");
                while (!AtEnd() && IsDigit(text_[pos_])) ++pos_;
            }
            std::string literal(text_.substr(start, pos_ - start));
            if (real) {
                v.Type = FormValue::Float;
                v.Real = std::strtod(literal.c_str(), nullptr);
            } else {
                std::int64_t value = 0;
                // from_chars accepts a leading '-' but not a '+', so the plus is stepped over.
                const char* first = literal.c_str() + (literal[0] == '+' ? 1 : 0);
                auto [end, ec] = std::from_chars(first, literal.c_str() + literal.size(), value);
                if (ec != std::errc()) Fail("number out of range: " + literal);
                v.Int = value;
            }
        }
        // Keeps a number from running straight into a name: "12px" is an error, not 12 followed by
        // a new word.
        if (IsIdentChar(Peek())) Fail("bad character after a number");
        return v;
    }

    // One or more pieces: 'quoted' and #code, joined directly or by '+'.
    std::string ParseString() {
        std::string out;
        for (;;) {
            char c = Peek();
            if (c == '\'') {
                ++pos_;
                for (;;) {
                    if (AtEnd() || text_[pos_] == '\n') Fail("unterminated string");
                    char s = text_[pos_++];
                    if (s == '\'') {
                        // Two quotes in a row stand for one quote and the string goes on; a single
                        // one ends the piece. 'It''s'#33 gives It's!
                        if (Peek() == '\'') {
                            out += '\'';
                            ++pos_;
                            continue;
                        }
                        break;
                    }
                    out += s;
                }
            } else if (c == '#') {
                ++pos_;
                std::size_t digits = pos_;
                std::uint32_t code = 0;
                if (Peek() == '$') {
                    ++pos_;
                    digits = pos_;
                    while (!AtEnd() && HexDigit(text_[pos_]) >= 0) ++pos_;
                    std::from_chars(text_.data() + digits, text_.data() + pos_, code, 16);
                } else {
                    while (!AtEnd() && IsDigit(text_[pos_])) ++pos_;
                    std::from_chars(text_.data() + digits, text_.data() + pos_, code);
                }
                if (digits == pos_) Fail("expected a character code after '#'");
                if (code > 0x10FFFF) Fail("character code out of range");
                AppendUtf8(out, code);
            } else {
                break;
            }
            // A '+' joins the next piece, which may be on the next line.
            std::size_t save = pos_;
            // The search for '+' may pass line ends. When there is none, position and line are
            // both put back, or those lines would be counted twice. It also means that only a
            // piece touching the last one joins without '+': ('a' 'b') is a list of two strings,
            // while 'a'#98 is one.
            int saveLine = line_;
            SkipBlanks();
            if (Peek() == '+') {
                ++pos_;
                SkipBlanks();
                if (Peek() != '\'' && Peek() != '#') Fail("expected a string after '+'");
            } else {
                pos_ = save;
                line_ = saveLine;
            }
        }
        return out;
    }

    std::string_view text_;
    std::size_t pos_ = 0;
    int line_ = 1;
    int depth_ = 0;
};

} // namespace

FormObject ParseFormText(std::string_view text) {
    return Parser(text).ParseRoot();
}

} // namespace ximage3
