// A small XML reader for the tests: checks well-formedness (one root, tags
// nested and closed, attributes quoted and not repeated, only the predefined
// and numeric entities) and gives the element tree.  Enough for the SVG the
// survey tool writes; no DTDs, no CDATA.
#pragma once

#include <cctype>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace csamt_test {

// Walks one cursor over the input string by recursive descent and builds a tree in which each
// element owns its children. The parser skips any declaration, white space and comments, reads the
// root, which reads its children by recursion, and then requires the end of the input. Each helper
// leaves the cursor just past what it consumed. A fault leaves as an exception, so no partial tree
// is returned.
struct XmlElement {
  std::string name;
  std::map<std::string, std::string> attrs;
  std::string text;  // all character data inside, children's included
  std::vector<std::unique_ptr<XmlElement>> children;

  // Every element below (and including) this one with the given name.
  void collect(const std::string& n, std::vector<const XmlElement*>& out) const {
    // Testing this element before its children gives matches in start-tag order; out is appended
    // to, not cleared.
    if (name == n) out.push_back(this);
    for (const auto& c : children) c->collect(n, out);
  }
  // The pointers are borrowed from the tree and dangle once it is destroyed.
  std::vector<const XmlElement*> all(const std::string& n) const {
    std::vector<const XmlElement*> v;
    collect(n, v);
    return v;
  }
  // A missing attribute and an empty one both give an empty string; look in attrs to tell them
  // apart.
  std::string attr(const std::string& a) const {
    const auto it = attrs.find(a);
    return it == attrs.end() ? std::string() : it->second;
  }
};

class XmlReader {
 public:
  explicit XmlReader(const std::string& s) : s_(s) {}

  // Throws std::runtime_error naming the offset of the first fault.
  std::unique_ptr<XmlElement> parse() {
    if (s_.compare(0, 5, "<?xml") == 0) {
      const auto e = s_.find("?>");
      if (e == std::string::npos) fail("unterminated XML declaration");
      p_ = e + 2;
    }
    skip_misc();
    if (!at('<')) fail("no root element");
    auto root = element();
    skip_misc();
    if (p_ != s_.size()) fail("content after the root element");
    return root;
  }

 private:
  [[noreturn]] void fail(const std::string& what) const {
    throw std::runtime_error("XML offset " + std::to_string(p_) + ": " + what);
  }
  bool at(char c) const { return p_ < s_.size() && s_[p_] == c; }
  // Near the end compare sees only the characters left, so a cut-off token is a mismatch. p_ may
  // equal s_.size() but not exceed it, or compare throws std::out_of_range.
  bool starts(const char* t) const { return s_.compare(p_, std::char_traits<char>::length(t), t) == 0; }
  void skip_space() {
    while (p_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[p_]))) ++p_;
  }
  void skip_misc() {
    for (;;) {
      skip_space();
      if (starts("<!--")) {
        // Searching starts after the four opening characters, so the dashes of <!--> cannot also
        // close it.
        const auto e = s_.find("-->", p_ + 4);
        if (e == std::string::npos) fail("unterminated comment");
        p_ = e + 3;
      } else {
        return;
      }
    }
  }
  static bool name_char(char c, bool first) {
    const unsigned char u = static_cast<unsigned char>(c);
    // Bytes from 0x80 up pass, so multi-byte UTF-8 names are taken without decoding.
    if (std::isalpha(u) || c == '_' || c == ':' || u >= 0x80) return true;
    return !first && (std::isdigit(u) || c == '-' || c == '.');
  }
  std::string name() {
    const auto b = p_;
    if (p_ >= s_.size() || !name_char(s_[p_], true)) fail("expected a name");
    while (p_ < s_.size() && name_char(s_[p_], false)) ++p_;
    return s_.substr(b, p_ - b);
  }
  std::string entity() {  // at '&'
    const auto e = s_.find(';', p_);
    if (e == std::string::npos) fail("unterminated entity");
    const std::string ent = s_.substr(p_ + 1, e - p_ - 1);
    p_ = e + 1;
    if (ent == "amp") return "&";
    if (ent == "lt") return "<";
    if (ent == "gt") return ">";
    if (ent == "quot") return "\"";
    if (ent == "apos") return "'";
    // Numeric references are not decoded: &#176; becomes a single question mark.
    if (ent.size() > 1 && ent[0] == '#') return "?";
    fail("unknown entity &" + ent + ";");
  }
  std::unique_ptr<XmlElement> element() {
    ++p_;  // '<'
    auto el = std::make_unique<XmlElement>();
    el->name = name();
    for (;;) {
      // Noted before the space is skipped, but tested only after both tag ends: <a/> needs no
      // space, while a="1"b="2" is refused.
      const bool spaced = p_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[p_]));
      skip_space();
      if (starts("/>")) {
        p_ += 2;
        return el;
      }
      if (at('>')) {
        ++p_;
        break;
      }
      if (!spaced) fail("attributes must be separated by white space");
      const std::string a = name();
      skip_space();
      if (!at('=')) fail("attribute " + a + " without a value");
      ++p_;
      skip_space();
      if (!at('"') && !at('\'')) fail("attribute " + a + " value not quoted");
      const char q = s_[p_++];
      std::string v;
      while (p_ < s_.size() && s_[p_] != q) {
        if (s_[p_] == '<') fail("'<' in an attribute value");
        if (s_[p_] == '&') {
          v += entity();
        } else {
          v += s_[p_++];
        }
      }
      if (p_ >= s_.size()) fail("unterminated attribute value");
      ++p_;
      // emplace keeps the first value and returns false on a duplicate name.
      if (!el->attrs.emplace(a, v).second) fail("attribute " + a + " repeated");
    }
    for (;;) {
      if (p_ >= s_.size()) fail("element " + el->name + " not closed");
      // End tags and comments also begin with '<', so both are tested before the child case.
      if (starts("</")) {
        p_ += 2;
        const std::string n = name();
        if (n != el->name) fail("</" + n + "> closes <" + el->name + ">");
        skip_space();
        if (!at('>')) fail("bad end tag");
        ++p_;
        return el;
      }
      if (starts("<!--")) {
        const auto e = s_.find("-->", p_ + 4);
        if (e == std::string::npos) fail("unterminated comment");
        p_ = e + 3;
      } else if (at('<')) {
        auto child = element();
        // Added where the child closes, so <t>a<b>c</b>d</t> gives "acd"; it must precede the
        // move, which empties child.
        el->text += child->text;
        el->children.push_back(std::move(child));
      } else if (at('&')) {
        el->text += entity();
      } else {
        el->text += s_[p_++];
      }
    }
  }

  // Not a copy: the string must outlive every use of the reader.
  const std::string& s_;
  std::size_t p_ = 0;
};

}  // namespace csamt_test
