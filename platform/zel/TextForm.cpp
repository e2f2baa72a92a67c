#include "zel/TextForm.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace Zel {

String8 quoteText(std::string_view text) {
  String8 out;
  out.reserve(text.size() + 2);
  out += '\'';
  for (unsigned char c : text) {
    switch (c) {
      case '\'':
        out += "\\'";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        if (c < 0x20 || c == 0x7f) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\x%02x", c);
          out += buf;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '\'';
  return out;
}

String8 valueToStrep(bool v) { return String8(v ? "True" : "False"); }

String8 valueToStrep(double v) {
  if (std::isnan(v)) return String8("nan");
  if (std::isinf(v)) return String8(v > 0 ? "inf" : "-inf");
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, v);
  std::string s(buf, res.ptr);
  if (s.find_first_of(".e") == std::string::npos) s += ".0";
  return String8(s);
}

String8 valueToStrep(const std::string& v) { return quoteText(v); }
String8 valueToStrep(const char* v) { return quoteText(v ? v : ""); }

String8 valueToStrepOfRawPtr(const void* p) {
  if (!p) return String8("None");
  return format("<object at %p>", p);
}

void StrepReader::skipBlanks() {
  while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t' || text_[pos_] == '\n' ||
                                 text_[pos_] == '\r')) {
    ++pos_;
  }
}

void StrepReader::fail(const std::string& what) const {
  throw DeserializeException(format("%s at column %lld deserializing %s", what.c_str(),
                                    static_cast<long long>(pos_), typeName_));
}

// Names the whole text, not its type: the reader of a record type sees
// which text the leftover came from.
void StrepReader::junk() const {
  const std::string whole(text_);
  throw DeserializeException(
      format("junk at column %lld deserializing %s", static_cast<long long>(pos_), whole.c_str()));
}

void StrepReader::finish() {
  skipBlanks();
  if (!atEnd()) junk();
}

void StrepReader::expect(char c) {
  if (peek() != c) fail(std::string("expected '") + c + "'");
  ++pos_;
}

std::string_view StrepReader::token() {
  size_t start = pos_;
  while (pos_ < text_.size()) {
    char c = text_[pos_];
    if (c == ' ' || c == '\t' || c == '\n' || c == ',' || c == ']' || c == ')' || c == '}') break;
    ++pos_;
  }
  return text_.substr(start, pos_ - start);
}

String8 StrepReader::needString() {
  char q = peek();
  if (q != '\'' && q != '"') return String8(token());
  ++pos_;
  String8 out;
  while (pos_ < text_.size() && text_[pos_] != q) {
    char c = text_[pos_++];
    if (c != '\\') {
      out += c;
      continue;
    }
    if (pos_ >= text_.size()) fail("unterminated escape");
    char e = text_[pos_++];
    switch (e) {
      case 'n':
        out += '\n';
        break;
      case 't':
        out += '\t';
        break;
      case 'r':
        out += '\r';
        break;
      case 'x': {
        if (pos_ + 2 > text_.size()) fail("short hex escape");
        unsigned v = 0;
        auto res = std::from_chars(text_.data() + pos_, text_.data() + pos_ + 2, v, 16);
        if (res.ptr != text_.data() + pos_ + 2) fail("bad hex escape");
        out += static_cast<char>(v);
        pos_ += 2;
        break;
      }
      default:
        out += e;
    }
  }
  if (pos_ >= text_.size()) fail("unterminated text");
  ++pos_;
  return out;
}

long long parseSignedToken(StrepReader& r) {
  std::string_view t = r.rest();
  long long v = 0;
  int base = 10;
  size_t skip = 0;
  bool neg = !t.empty() && t[0] == '-';
  if (t.size() > skip + 2 + neg && t[neg] == '0' && (t[neg + 1] == 'x' || t[neg + 1] == 'X')) {
    base = 16;
  }
  if (base == 16) {
    unsigned long long u = 0;
    auto res = std::from_chars(t.data() + neg + 2, t.data() + t.size(), u, 16);
    if (res.ptr == t.data() + neg + 2) r.fail("expected a number");
    r.advance(static_cast<size_t>(res.ptr - t.data()));
    return neg ? -static_cast<long long>(u) : static_cast<long long>(u);
  }
  auto res = std::from_chars(t.data(), t.data() + t.size(), v, 10);
  if (res.ec != std::errc()) r.fail("expected a number");
  r.advance(static_cast<size_t>(res.ptr - t.data()));
  return v;
}

unsigned long long parseUnsignedToken(StrepReader& r) {
  std::string_view t = r.rest();
  unsigned long long v = 0;
  int base = 10;
  size_t skip = 0;
  if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
    base = 16;
    skip = 2;
  }
  auto res = std::from_chars(t.data() + skip, t.data() + t.size(), v, base);
  if (res.ec != std::errc() || res.ptr == t.data() + skip) r.fail("expected a number");
  r.advance(static_cast<size_t>(res.ptr - t.data()));
  return v;
}

double parseDoubleToken(StrepReader& r) {
  std::string_view t = r.token();
  std::string s(t);
  if (s == "inf") return std::numeric_limits<double>::infinity();
  if (s == "-inf") return -std::numeric_limits<double>::infinity();
  if (s == "nan") return std::numeric_limits<double>::quiet_NaN();
  double v = 0;
  auto res = std::from_chars(s.data(), s.data() + s.size(), v);
  if (res.ec != std::errc() || s.empty()) {
    r.advance(0);
    r.fail("expected a number");
  }
  if (res.ptr != s.data() + s.size()) r.junk();
  return v;
}

bool parseBoolToken(StrepReader& r) {
  std::string_view t = r.token();
  if (t == "True" || t == "true" || t == "1") return true;
  if (t == "False" || t == "false" || t == "0") return false;
  r.fail("expected a boolean");
}

void rethrowFromDeserializeAttr(const std::string& attrName, const std::exception& e) {
  throw DeserializeException(std::string(e.what()) + " (attribute " + attrName + ")");
}

}  // namespace Zel
