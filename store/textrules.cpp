#include "textrules.h"

#include "error.h"

#include <QChar>
#include <QList>
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <sqlite3.h>
#include <string>
#include <string_view>

namespace store {
namespace {

// Pattern tokens beyond the last code point.
constexpr char32_t kAnyRun = 0xFFFFFFFF;
constexpr char32_t kAnyOne = 0xFFFFFFFE;

// The table's capitals first: I and İ do not follow the simple mapping
// (which keeps İ as it is).
char32_t lowerSlow(char32_t c) {
    const Letter* l = letterOf(c);
    return l && c == l->capital ? l->small : QChar::toLower(c);
}

// The letters of one- and two-byte UTF-8, where nearly all text lies, from a
// table of the slow rule.
constexpr char32_t kTableSize = 0x800;
template <char32_t (*slow)(char32_t)> char32_t fromTable(char32_t c) {
    static const auto table = [] {
        std::array<char32_t, kTableSize> t{};
        for (char32_t i = 0; i < kTableSize; ++i)
            t[i] = slow(i);
        return t;
    }();
    return c < kTableSize ? table[c] : slow(c);
}

char32_t lowerChar(char32_t c) {
    return fromTable<lowerSlow>(c);
}

// What LIKE compares: the lower-cased letter, with ı taken for i and the
// circumflex dropped (â, î, û are written a, i, u as often as not).
char32_t likeFoldSlow(char32_t c) {
    c = lowerChar(c);
    const Letter* l = letterOf(c);
    return l && l->likePlain ? l->plain : c;
}

char32_t asciiFoldSlow(char32_t c) {
    c = lowerChar(c);
    const Letter* l = letterOf(c);
    return l ? l->plain : c;
}

char32_t likeFold(char32_t c) {
    return fromTable<likeFoldSlow>(c);
}

// One code point from UTF-8; a broken sequence gives U+FFFD for one byte.
char32_t decode(const unsigned char*& p, const unsigned char* end) {
    const unsigned char b = *p++;
    if (b < 0x80)
        return b;
    int more = 0;
    char32_t c = 0;
    if ((b & 0xE0) == 0xC0) {
        more = 1;
        c = b & 0x1F;
    } else if ((b & 0xF0) == 0xE0) {
        more = 2;
        c = b & 0x0F;
    } else if ((b & 0xF8) == 0xF0) {
        more = 3;
        c = b & 0x07;
    } else {
        return 0xFFFD;
    }
    if (end - p < more)
        return 0xFFFD;
    for (int i = 0; i < more; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0xFFFD;
        c = (c << 6) | (p[i] & 0x3F);
    }
    p += more;
    return c;
}

char* encode(char32_t c, char* o) {
    if (c < 0x80) {
        *o++ = char(c);
    } else if (c < 0x800) {
        *o++ = char(0xC0 | (c >> 6));
        *o++ = char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        *o++ = char(0xE0 | (c >> 12));
        *o++ = char(0x80 | ((c >> 6) & 0x3F));
        *o++ = char(0x80 | (c & 0x3F));
    } else {
        *o++ = char(0xF0 | (c >> 18));
        *o++ = char(0x80 | ((c >> 12) & 0x3F));
        *o++ = char(0x80 | ((c >> 6) & 0x3F));
        *o++ = char(0x80 | (c & 0x3F));
    }
    return o;
}

// A pattern made into tokens: folded literal characters, kAnyRun, kAnyOne.
// False when it ends in a lone escape character, which matches nothing.
bool compile(const std::u32string& pattern, char32_t escape, std::u32string& tokens) {
    tokens.clear();
    for (size_t i = 0; i < pattern.size(); ++i) {
        const char32_t c = pattern[i];
        if (escape && c == escape) {
            if (++i == pattern.size())
                return false;
            tokens += likeFold(pattern[i]);
        } else if (c == U'%') {
            if (tokens.empty() || tokens.back() != kAnyRun)
                tokens += kAnyRun;
        } else if (c == U'_') {
            tokens += kAnyOne;
        } else {
            tokens += likeFold(c);
        }
    }
    return true;
}

// The usual wildcard walk: remember the last '%' and widen its run on a miss.
bool match(const std::u32string& tokens, const std::u32string& text) {
    size_t p = 0, t = 0, starP = std::u32string::npos, starT = 0;
    while (t < text.size()) {
        if (p < tokens.size() && tokens[p] != kAnyRun &&
            (tokens[p] == kAnyOne || tokens[p] == text[t])) {
            ++p;
            ++t;
        } else if (p < tokens.size() && tokens[p] == kAnyRun) {
            starP = p++;
            starT = t;
        } else if (starP != std::u32string::npos) {
            p = starP + 1;
            t = ++starT;
        } else {
            return false;
        }
    }
    while (p < tokens.size() && tokens[p] == kAnyRun)
        ++p;
    return p == tokens.size();
}

std::u32string toUcs4(const QString& s) {
    const QList<uint> v = s.toUcs4();
    return std::u32string(v.begin(), v.end());
}

// The hot loops below run once or twice a row of a full scan: they write
// into buffers sized beforehand, and ASCII takes no detour.

void foldUtf8(sqlite3_value* value, std::u32string& out) {
    const auto* p = sqlite3_value_text(value);
    const auto* end = p + sqlite3_value_bytes(value);
    out.resize(size_t(end - p)); // no more characters than bytes
    char32_t* o = out.data();
    while (p < end) {
        const unsigned char b = *p;
        if (b < 0x80) {
            ++p;
            *o++ = (b >= 'A' && b <= 'Z') ? char32_t(b + 32) : char32_t(b); // I too: ı is i here
        } else {
            *o++ = likeFold(decode(p, end));
        }
    }
    out.resize(size_t(o - out.data()));
}

void sqlLower(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL)
        return; // NULL in, NULL out
    const auto* p = sqlite3_value_text(argv[0]);
    const auto* end = p + sqlite3_value_bytes(argv[0]);
    // A letter's small form takes at most twice its bytes (I, 1 byte, to ı,
    // 2); a broken byte becomes U+FFFD, 3 bytes.
    thread_local std::string out;
    out.resize(3 * size_t(end - p));
    char* o = out.data();
    while (p < end) {
        const unsigned char b = *p;
        if (b < 0x80 && b != 'I') {
            ++p;
            *o++ = char((b >= 'A' && b <= 'Z') ? b + 32 : b);
        } else {
            o = encode(lowerChar(decode(p, end)), o);
        }
    }
    sqlite3_result_text64(ctx, out.data(), sqlite3_uint64(o - out.data()), SQLITE_TRANSIENT,
                          SQLITE_UTF8);
}

// The compiled pattern rides on the statement between rows (auxdata), since
// the pattern is nearly always one bound value.
struct CompiledPattern {
    std::string source;
    char32_t escape = 0;
    bool valid = true;
    std::u32string tokens;
};

void sqlLike(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
    for (int i = 0; i < argc; ++i) {
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL)
            return;
    }
    char32_t escape = 0;
    if (argc == 3) {
        const auto* e = sqlite3_value_text(argv[2]);
        const auto* end = e + sqlite3_value_bytes(argv[2]);
        if (e == end || (escape = decode(e, end), e != end)) {
            sqlite3_result_error(ctx, "ESCAPE expression must be a single character", -1);
            return;
        }
    }
    // No length limit: the engine's own guards its backtracking matcher,
    // while this walk is linear in the pattern, and the search box takes
    // pastes of 32767 characters.
    const int patternBytes = sqlite3_value_bytes(argv[0]);
    const std::string_view source(reinterpret_cast<const char*>(sqlite3_value_text(argv[0])),
                                  size_t(patternBytes));
    auto* compiled = static_cast<CompiledPattern*>(sqlite3_get_auxdata(ctx, 0));
    const bool reuse = compiled && compiled->escape == escape && compiled->source == source;
    if (!reuse) {
        compiled = new CompiledPattern;
        compiled->source = source;
        compiled->escape = escape;
        std::u32string raw;
        const auto* p = reinterpret_cast<const unsigned char*>(source.data());
        const auto* end = p + source.size();
        while (p < end)
            raw += decode(p, end);
        compiled->valid = compile(raw, escape, compiled->tokens);
    }
    thread_local std::u32string text;
    foldUtf8(argv[1], text);
    sqlite3_result_int(ctx, compiled->valid && match(compiled->tokens, text) ? 1 : 0);
    // Last: the engine may drop the data at once, and compiled with it.
    if (!reuse)
        sqlite3_set_auxdata(ctx, 0, compiled,
                            [](void* p) { delete static_cast<CompiledPattern*>(p); });
}

void check(sqlite3* db, int rc) {
    if (rc != SQLITE_OK)
        throw Error(QString::fromUtf8(sqlite3_errmsg(db)));
}

} // namespace

const Letter* letterOf(char32_t c) {
    // Most text beyond the cached letters lies above every letter's capital.
    static constexpr char32_t highest = [] {
        char32_t h = 0;
        for (const Letter& l : kLetters)
            h = std::max({h, char32_t(l.small), char32_t(l.capital)});
        return h;
    }();
    if (c > highest)
        return nullptr;
    for (const Letter& l : kLetters) {
        if (c == l.small || c == l.capital)
            return &l;
    }
    return nullptr;
}

QString engineLower(const QString& text) {
    std::u32string s = toUcs4(text);
    for (char32_t& c : s)
        c = lowerChar(c);
    return QString::fromUcs4(s.data(), qsizetype(s.size()));
}

QString foldToAscii(const QString& text) {
    std::u32string s = toUcs4(text);
    for (char32_t& c : s)
        c = fromTable<asciiFoldSlow>(c);
    return QString::fromUcs4(s.data(), qsizetype(s.size()));
}

QString asciiLower(const QString& text) {
    QString s = text;
    for (QChar& c : s) {
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + 32);
    }
    return s;
}

bool likeMatch(const QString& pattern, const QString& text, char32_t escape) {
    std::u32string tokens;
    if (!compile(toUcs4(pattern), escape, tokens))
        return false;
    std::u32string folded = toUcs4(text);
    for (char32_t& c : folded)
        c = likeFold(c);
    return match(tokens, folded);
}

// A letter of two-byte UTF-8 (U+0080 to U+07FF) folded, as UTF-8 of one to
// three bytes (Ⱥ's small letter lies beyond).
struct FoldedUtf8 {
    char bytes[4];
    int size;
};
const std::array<FoldedUtf8, kTableSize>& twoByteFolds() {
    static const auto table = [] {
        std::array<FoldedUtf8, kTableSize> t{};
        for (char32_t c = 0; c < kTableSize; ++c)
            t[c].size = int(encode(likeFold(c), t[c].bytes) - t[c].bytes);
        return t;
    }();
    return table;
}

void appendLikeFolded(std::string& out, const char* text, size_t bytes) {
    // A folded letter takes at most 4 bytes, a broken byte's U+FFFD 3. The
    // room is made in a buffer of its own, so that out is only written once;
    // its slack lets a two-byte letter's fold be copied as a whole word.
    thread_local std::string buffer;
    if (buffer.size() < 3 * bytes + 8)
        buffer.resize(3 * bytes + 8);
    const auto& folds = twoByteFolds();
    char* const begin = buffer.data();
    char* o = begin;
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    const auto* end = p + bytes;
    constexpr quint64 kHigh = 0x8080808080808080u;
    while (p < end) {
        // Most of a meaning is ASCII: eight bytes at a time, A to Z made
        // small, up to the first byte that is not (the first in memory is
        // the lowest on a little-endian machine). A sum carries only into the
        // bytes after such a byte, which are written again later.
        if (std::endian::native == std::endian::little && end - p >= 8) {
            quint64 word;
            std::memcpy(&word, p, 8);
            const quint64 high = word & kHigh;
            const quint64 fromA = word + 0x3F3F3F3F3F3F3F3Fu; // 'A' + 0x3F = 0x80
            const quint64 pastZ = word + 0x2525252525252525u; // '[' + 0x25 = 0x80
            word |= (fromA & ~pastZ & kHigh) >> 2;            // + 0x20
            std::memcpy(o, &word, 8);
            const int ascii = high ? std::countr_zero(high) / 8 : 8;
            p += ascii;
            o += ascii;
            if (ascii == 8)
                continue;
        }
        const unsigned char b = *p;
        if (b < 0x80) {
            ++p;
            *o++ = char((b >= 'A' && b <= 'Z') ? b + 32 : b); // I too: ı is i here
        } else if ((b & 0xE0) == 0xC0 && end - p >= 2 && (p[1] & 0xC0) == 0x80) {
            const FoldedUtf8& f = folds[((b & 0x1F) << 6) | (p[1] & 0x3F)];
            std::memcpy(o, f.bytes, 4);
            o += f.size;
            p += 2;
        } else {
            o = encode(likeFold(decode(p, end)), o);
        }
    }
    out.append(begin, size_t(o - begin));
}

void registerTextRules(sqlite3* db) {
    const int flags = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
    check(db, sqlite3_create_function_v2(db, "lower", 1, flags, nullptr, sqlLower, nullptr, nullptr,
                                         nullptr));
    check(db, sqlite3_create_function_v2(db, "like", 2, flags, nullptr, sqlLike, nullptr, nullptr,
                                         nullptr));
    check(db, sqlite3_create_function_v2(db, "like", 3, flags, nullptr, sqlLike, nullptr, nullptr,
                                         nullptr));
}

} // namespace store
