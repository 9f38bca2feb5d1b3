#include "wordgen.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace bench {

// --- random numbers

namespace {

std::uint64_t splitmix(std::uint64_t& x) {
    std::uint64_t z = (x += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

std::uint64_t rotl(std::uint64_t x, int k) {
    return (x << k) | (x >> (64 - k));
}

} // namespace

Rng::Rng(std::uint64_t seed) {
    for (auto& s : s_)
        s = splitmix(seed);
}

std::uint64_t Rng::next() {
    const std::uint64_t result = rotl(s_[1] * 5, 7) * 9;
    const std::uint64_t t = s_[1] << 17;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = rotl(s_[3], 45);
    return result;
}

std::uint64_t Rng::below(std::uint64_t n) {
    // The bias of a plain remainder is below 1e-12 for our ranges.
    return next() % n;
}

double Rng::unit() {
    return double(next() >> 11) * 0x1.0p-53;
}

Weighted::Weighted(const std::vector<double>& weights) {
    double sum = 0;
    for (double w : weights)
        cumulative_.push_back(sum += w);
}

size_t Weighted::draw(Rng& rng) const {
    const double x = rng.unit() * cumulative_.back();
    const auto it = std::upper_bound(cumulative_.begin(), cumulative_.end(), x);
    return std::min(size_t(it - cumulative_.begin()), cumulative_.size() - 1);
}

// --- text helpers

size_t utf8Length(const std::string& text) {
    return size_t(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

namespace {

struct Case {
    std::string_view small, capital;
};
constexpr std::array<Case, 11> kTurkishCases = {{{"i", "İ"},
                                                 {"ı", "I"},
                                                 {"ç", "Ç"},
                                                 {"ğ", "Ğ"},
                                                 {"ö", "Ö"},
                                                 {"ş", "Ş"},
                                                 {"ü", "Ü"},
                                                 {"â", "Â"},
                                                 {"î", "Î"},
                                                 {"û", "Û"},
                                                 {"", ""}}};

// The byte length of the UTF-8 character at text[at].
size_t charBytes(const std::string& text, size_t at) {
    size_t n = 1;
    while (at + n < text.size() && (static_cast<unsigned char>(text[at + n]) & 0xC0) == 0x80)
        ++n;
    return n;
}

std::string upperChar(std::string_view c) {
    for (const Case& k : kTurkishCases) {
        if (!k.small.empty() && c == k.small)
            return std::string(k.capital);
    }
    if (c.size() == 1 && c[0] >= 'a' && c[0] <= 'z')
        return std::string(1, char(c[0] - 32));
    return std::string(c);
}

} // namespace

std::string turkishUpper(const std::string& text, bool all) {
    std::string out;
    out.reserve(text.size() + 4);
    bool first = true;
    for (size_t at = 0; at < text.size();) {
        const size_t n = charBytes(text, at);
        const std::string_view c(text.data() + at, n);
        out += (first || all) ? upperChar(c) : std::string(c);
        first = false;
        at += n;
    }
    return out;
}

namespace {

// --- letters

// Vowels by harmony: back a ı o u, front e i ö ü; rounded o u ö ü.
struct Vowel {
    std::string_view text;
    bool front;
    bool rounded;
};
constexpr std::array<Vowel, 8> kVowels = {{{"a", false, false},
                                           {"ı", false, false},
                                           {"o", false, true},
                                           {"u", false, true},
                                           {"e", true, false},
                                           {"i", true, false},
                                           {"ö", true, true},
                                           {"ü", true, true}}};

const Weighted& firstVowel() {
    static const Weighted w({12, 4, 3, 4, 10, 7, 1.2, 2.5});
    return w;
}
const Weighted& laterBackVowel() {
    static const Weighted w({5, 3.5, 0.4, 2});
    return w;
}
const Weighted& laterFrontVowel() {
    static const Weighted w({5, 4, 0.3, 1.5});
    return w;
}

struct Letters {
    std::vector<std::string_view> letters;
    Weighted weights;
};

// Word-initial consonants, weighted as headwords of a Turkish dictionary
// begin (k, b, s, t, m first).
const Letters& initialConsonants() {
    static const Letters l{
        {"k", "b", "s", "t", "m", "d", "h", "y", "g", "ç",
         "p", "ş", "v", "f", "z", "c", "n", "l", "r", "j"},
        Weighted({10, 7, 7, 7, 6, 5, 5, 4, 4, 3, 3, 3, 2, 2, 1.5, 1.5, 1.5, 1, 1, 0.3})};
    return l;
}
const Letters& medialConsonants() {
    static const Letters l{
        {"l", "r", "n", "k", "m", "t", "d", "y", "s", "z", "ş",
         "b", "ç", "g", "ğ", "c", "h", "v", "p", "f", "j"},
        Weighted({8, 8, 7, 7, 6, 6, 5, 5, 5, 3, 3, 3, 2.5, 2, 2, 2, 1.5, 2, 1.5, 1, 0.1})};
    return l;
}
const Letters& codas() {
    static const Letters l{
        {"n", "r", "l", "k", "m", "t", "z", "s", "ş", "y", "p", "ç", "ğ", "f", "h"},
        Weighted({8, 8, 7, 6, 5, 5, 4, 4, 3, 3, 2, 2, 1, 0.5, 0.5})};
    return l;
}
const Letters& finalClusters() {
    static const Letters l{{"rt", "nk", "st", "rk", "lt", "nt", "rç", "ls", "rs", "ft"},
                           Weighted({3, 2, 2, 2, 1.5, 1.5, 1, 0.5, 0.5, 0.5})};
    return l;
}

// The last vowel of a word decides its suffixes' vowels.
Vowel lastVowel(const std::string& word) {
    static const std::array<std::pair<std::string_view, Vowel>, 13> map = {{
        {"a", kVowels[0]},
        {"â", kVowels[0]},
        {"ı", kVowels[1]},
        {"o", kVowels[2]},
        {"u", kVowels[3]},
        {"û", kVowels[3]},
        {"e", kVowels[4]},
        {"i", kVowels[5]},
        {"î", kVowels[5]},
        {"ö", kVowels[6]},
        {"ü", kVowels[7]},
        {"A", kVowels[0]},
        {"E", kVowels[4]},
    }};
    for (size_t end = word.size(); end > 0;) {
        size_t start = end - 1;
        while (start > 0 && (static_cast<unsigned char>(word[start]) & 0xC0) == 0x80)
            --start;
        const std::string_view c(word.data() + start, end - start);
        for (const auto& [text, v] : map) {
            if (c == text)
                return v;
        }
        end = start;
    }
    return kVowels[0];
}

bool endsInVowel(const std::string& word) {
    if (word.empty())
        return false;
    size_t start = word.size() - 1;
    while (start > 0 && (static_cast<unsigned char>(word[start]) & 0xC0) == 0x80)
        --start;
    const std::string_view c(word.data() + start, word.size() - start);
    for (const Vowel& v : kVowels) {
        if (c == v.text)
            return true;
    }
    return c == "â" || c == "î" || c == "û";
}

bool endsVoiceless(const std::string& word) {
    for (std::string_view c : {"ç", "f", "h", "k", "p", "s", "ş", "t"}) {
        if (word.size() >= c.size() && std::string_view(word).substr(word.size() - c.size()) == c)
            return true;
    }
    return false;
}

// Adds a suffix written with the harmony placeholders A (a/e), I (ı/i/u/ü),
// C (c/ç) and D (d/t); a leading "y" is the buffer letter after a vowel.
void addSuffix(std::string& word, std::string_view suffix) {
    const bool vowelEnd = endsInVowel(word);
    if (!suffix.empty() && suffix[0] == 'y' && !vowelEnd)
        suffix.remove_prefix(1);
    // Two vowels do not meet at a suffix: "Im" after a vowel is "m".
    if (!suffix.empty() && (suffix[0] == 'I' || suffix[0] == 'A') && vowelEnd)
        suffix.remove_prefix(1);
    const bool voiceless = endsVoiceless(word);
    for (const char c : suffix) {
        const Vowel v = lastVowel(word);
        switch (c) {
        case 'A':
            word += v.front ? "e" : "a";
            break;
        case 'I':
            word += v.front ? (v.rounded ? "ü" : "i") : (v.rounded ? "u" : "ı");
            break;
        case 'C':
            word += voiceless ? "ç" : "c";
            break;
        case 'D':
            word += voiceless ? "t" : "d";
            break;
        default:
            word += c;
        }
    }
}

const std::vector<std::string_view>& derivations() {
    static const std::vector<std::string_view> s = {
        "lIk", "CI",  "sIz", "lI",  "CIk", "DAş", "sAl", "lAmAk",  "lAşmAk", "mAk",
        "mA",  "yIş", "CA",  "gIn", "lAr", "DIr", "Im",  "lAnmAk", "tI",     "Ik"};
    return s;
}
const Weighted& derivationWeights() {
    static const Weighted w(
        {4, 3, 2, 3, 1, 0.5, 0.7, 1.5, 0.7, 5, 1.5, 1, 1, 0.5, 0.3, 0.3, 0.7, 0.8, 0.4, 0.6});
    return w;
}

const std::vector<std::string_view>& caseEndings() {
    static const std::vector<std::string_view> s = {"DA", "DAn", "yA", "nIn", "lI", "yI", "lAr"};
    return s;
}

const std::vector<std::string_view>& markers() {
    static const std::vector<std::string_view> s = {
        "(mec.) ", "(esk.) ", "(halk ağzı) ", "(tıp) ",  "(bot.) ", "(zool.) ", "(huk.) ",
        "(kim.) ", "(müz.) ", "(den.) ",      "(argo) ", "(coğ.) ", "(dil b.) "};
    return s;
}

// The most frequent words of Turkish definitions and example sentences,
// roughly most frequent first; a long tail of made-up words follows them.
const std::vector<std::string_view>& commonWords() {
    static const std::vector<std::string_view> s = {
        "bir",       "ve",        "bu",         "olan",         "ile",       "da",
        "de",        "için",      "gibi",       "olarak",       "çok",       "daha",
        "en",        "her",       "veya",       "ya",           "ama",       "şey",
        "kadar",     "sonra",     "önce",       "yer",          "zaman",     "iş",
        "kimse",     "kişi",      "insan",      "gün",          "yıl",       "el",
        "göz",       "baş",       "su",         "ev",           "yol",       "söz",
        "ad",        "dil",       "taraf",      "biçim",        "durum",     "yapmak",
        "etmek",     "olmak",     "vermek",     "almak",        "gelmek",    "gitmek",
        "bulunmak",  "görmek",    "bilmek",     "demek",        "kullanmak", "bulunan",
        "yapılan",   "verilen",   "ilgili",     "büyük",        "küçük",     "iyi",
        "kötü",      "uzun",      "kısa",       "yeni",         "eski",      "genç",
        "yaşlı",     "güzel",     "ağır",       "hafif",        "sıcak",     "soğuk",
        "açık",      "kapalı",    "beyaz",      "siyah",        "kırmızı",   "yeşil",
        "mavi",      "sarı",      "ağaç",       "bitki",        "hayvan",    "kuş",
        "balık",     "böcek",     "çiçek",      "meyve",        "toprak",    "taş",
        "dağ",       "deniz",     "göl",        "ırmak",        "orman",     "köy",
        "şehir",     "kent",      "ülke",       "dünya",        "gök",       "güneş",
        "ay",        "yıldız",    "hava",       "rüzgâr",       "yağmur",    "kar",
        "ateş",      "ışık",      "gece",       "sabah",        "akşam",     "öğle",
        "hafta",     "saat",      "anne",       "baba",         "çocuk",     "kadın",
        "erkek",     "kız",       "oğul",       "kardeş",       "arkadaş",   "öğretmen",
        "öğrenci",   "okul",      "kitap",      "kalem",        "mektup",    "ekmek",
        "yemek",     "içmek",     "çay",        "kahve",        "süt",       "et",
        "tuz",       "şeker",     "bal",        "un",           "yağ",       "para",
        "pazar",     "satmak",    "fiyat",      "değer",        "ölçü",      "sayı",
        "birim",     "parça",     "bölüm",      "kısım",        "uç",        "kenar",
        "orta",      "iç",        "dış",        "üst",          "alt",       "ön",
        "arka",      "sağ",       "sol",        "yan",          "karşı",     "doğru",
        "yanlış",    "anlam",     "düşünce",    "duygu",        "sevgi",     "korku",
        "öfke",      "üzüntü",    "sevinç",     "akıl",         "bilgi",     "bilim",
        "sanat",     "müzik",     "şarkı",      "türkü",        "şiir",      "hikâye",
        "masal",     "oyun",      "savaş",      "barış",        "devlet",    "halk",
        "millet",    "hukuk",     "kanun",      "mahkeme",      "vergi",     "ticaret",
        "tarım",     "sanayi",    "makine",     "araç",         "gereç",     "alet",
        "bıçak",     "kap",       "tencere",    "kazan",        "kaşık",     "masa",
        "sandalye",  "yatak",     "kapı",       "pencere",      "duvar",     "çatı",
        "oda",       "bahçe",     "tarla",      "bağ",          "değirmen",  "gemi",
        "tren",      "uçak",      "köprü",      "liman",        "yolculuk",  "hastalık",
        "ilaç",      "sağlık",    "vücut",      "kan",          "kemik",     "kalp",
        "ciğer",     "mide",      "diş",        "ağız",         "burun",     "kulak",
        "saç",       "deri",      "renk",       "koku",         "tat",       "ses",
        "gürültü",   "hareket",   "hız",        "güç",          "kuvvet",    "ısı",
        "nem",       "kuru",      "ıslak",      "sert",         "yumuşak",   "düz",
        "eğri",      "yuvarlak",  "keskin",     "derin",        "geniş",     "dar",
        "yüksek",    "alçak",     "özellikle",  "genellikle",   "bazen",     "hemen",
        "şimdi",     "artık",     "hâlâ",       "yine",         "bile",      "ancak",
        "fakat",     "çünkü",     "eğer",       "ise",          "değil",     "var",
        "yok",       "başka",     "aynı",       "bütün",        "bazı",      "birkaç",
        "hiç",       "kendi",     "onun",       "bunun",        "türlü",     "çeşit",
        "tür",       "cins",      "soy",        "aile",         "belirli",   "önemli",
        "gerekli",   "Türkiye",   "Anadolu",    "İstanbul",     "Karadeniz", "Ege",
        "Akdeniz",   "İzmir",     "Ankara",     "Osmanlı",      "Arapça",    "Farsça",
        "Fransızca", "İtalyanca", "Yunanca",    "Türkçe",       "eylem",     "ad",
        "sıfat",     "zarf",      "bağlaç",     "ünlem",        "ek",        "kök",
        "çoğul",     "tekil",     "benzer",     "karşıtı",      "anlamında", "durumunda",
        "yerine",    "üzerine",   "altında",    "arasında",     "içinde",    "dışında",
        "boyunca",   "göre",      "doğru",      "rağmen",       "dolayı",    "ötürü",
        "yapılmış",  "yapılır",   "kullanılır", "bulunur",      "olur",      "olmayan",
        "eden",      "veren",     "alan",       "gelen",        "giden",     "duran",
        "yaşayan",   "çalışan",   "büyüyen",    "açan",         "üreten",    "görülen",
        "bilinen",   "söylenen",  "konuşulan",  "yetiştirilen", "beslenen",  "kırmak",
        "kesmek",    "dökmek",    "sürmek",     "çekmek",       "itmek",     "atmak",
        "tutmak",    "bırakmak",  "koymak",     "açmak",        "kapamak",   "yıkamak",
        "pişirmek",  "dikmek",    "örmek",      "yazmak",       "okumak",    "saymak",
        "düşmek",    "kalkmak",   "oturmak",    "uyumak",       "ölmek",     "doğmak",
        "sevmek",    "korkmak",   "üzülmek",    "sevinmek",     "ağlamak",   "gülmek",
        "şaşırmak"};
    return s;
}

constexpr size_t kTailWords = 30000;

} // namespace

// --- generator

WordGenerator::WordGenerator(std::uint64_t seed)
    : rng_(seed), zipf_([] {
          std::vector<double> w;
          const size_t n = commonWords().size() + kTailWords;
          for (size_t r = 0; r < n; ++r)
              w.push_back(1.0 / double(r + 1));
          return w;
      }()) {
    for (std::string_view w : commonWords())
        pool_.emplace_back(w);
    // The tail of the pool: rarer words, made the way headwords are.
    Rng tail(seed ^ 0x5A17u);
    std::swap(rng_, tail);
    while (pool_.size() < commonWords().size() + kTailWords) {
        std::string w = stem(2 + int(rng_.below(2)));
        if (rng_.chance(0.5))
            addSuffix(w, derivations()[derivationWeights().draw(rng_)]);
        pool_.push_back(std::move(w));
    }
    std::swap(rng_, tail);
    recent_.resize(1000);
}

std::string WordGenerator::stem(int syllables) {
    std::string s;
    bool front = false;
    bool vowelEnd = false;
    for (int i = 0; i < syllables; ++i) {
        const bool last = i == syllables - 1;
        if (i == 0) {
            if (!rng_.chance(0.22)) {
                const Letters& c = initialConsonants();
                s += c.letters[c.weights.draw(rng_)];
            }
            const Vowel& v = kVowels[firstVowel().draw(rng_)];
            front = v.front;
            s += v.text;
        } else {
            const Letters& c = medialConsonants();
            std::string_view onset = c.letters[c.weights.draw(rng_)];
            if (onset == "ğ" && !vowelEnd)
                onset = "r";
            s += onset;
            if (rng_.chance(0.12))
                front = !front; // borrowed words break the harmony
            s += front ? kVowels[4 + laterFrontVowel().draw(rng_)].text
                       : kVowels[laterBackVowel().draw(rng_)].text;
        }
        vowelEnd = true;
        if (last && rng_.chance(0.05)) {
            const Letters& c = finalClusters();
            s += c.letters[c.weights.draw(rng_)];
            vowelEnd = false;
        } else if (rng_.chance(last ? 0.55 : 0.3)) {
            const Letters& c = codas();
            std::string_view coda = c.letters[c.weights.draw(rng_)];
            if (coda == "ğ" && !last)
                coda = "l";
            s += coda;
            vowelEnd = false;
        }
    }
    return s;
}

namespace {

int syllableCount(Rng& rng) {
    static const Weighted w({20, 48, 25, 7});
    return 1 + int(w.draw(rng));
}

void addCircumflex(std::string& word, Rng& rng) {
    static const std::array<std::pair<std::string_view, std::string_view>, 3> marks = {
        {{"a", "â"}, {"i", "î"}, {"u", "û"}}};
    const auto& [plain, marked] = marks[rng.below(marks.size())];
    const size_t at = word.find(plain, 1);
    if (at != std::string::npos)
        word.replace(at, plain.size(), marked);
}

} // namespace

std::string WordGenerator::headword() {
    for (;;) {
        std::string w;
        const double kind = rng_.unit();
        if (kind < 0.02 && !recent_[0].empty()) {
            // A homograph of a recent word, sometimes as a proper noun.
            w = recent_[rng_.below(recent_.size())];
            if (w.empty())
                continue;
            if (rng_.chance(0.3))
                w = turkishUpper(w);
            return w;
        }
        if (kind < 0.027) {
            // An abbreviation in capitals.
            static const std::vector<std::string_view> letters = {
                "A", "B", "C", "Ç", "D", "E", "F", "G", "H", "I", "İ", "K", "L", "M",
                "N", "O", "Ö", "P", "R", "S", "Ş", "T", "U", "Ü", "V", "Y", "Z"};
            const int n = 2 + int(rng_.below(3));
            for (int i = 0; i < n; ++i)
                w += letters[rng_.below(letters.size())];
            return w;
        }
        w = stem(syllableCount(rng_));
        if (kind < 0.087) {
            // A compound: two stems, joined, apart or hyphened.
            const std::string second = stem(1 + int(rng_.below(3)));
            const double how = rng_.unit();
            w += how < 0.5 ? "" : how < 0.9 ? " " : "-";
            w += second;
            if (rng_.chance(0.3))
                addSuffix(w, "mAk");
        } else if (kind < 0.107) {
            // An idiom: a word and a verb.
            w += ' ';
            w += stem(1 + int(rng_.below(2)));
            addSuffix(w, "mAk");
        } else if (kind < 0.20) {
            // A proper noun, sometimes with a case ending after an apostrophe.
            w = turkishUpper(w);
            if (rng_.chance(0.3)) {
                w += '\'';
                addSuffix(w, caseEndings()[rng_.below(caseEndings().size())]);
            }
        } else {
            const double d = rng_.unit();
            if (d < 0.55)
                addSuffix(w, derivations()[derivationWeights().draw(rng_)]);
            if (d < 0.12)
                addSuffix(w, derivations()[derivationWeights().draw(rng_)]);
            if (rng_.chance(0.012))
                addCircumflex(w, rng_);
        }
        if (utf8Length(w) > 40 || utf8Length(w) < 1)
            continue;
        recent_[recentAt_++ % recent_.size()] = w;
        return w;
    }
}

std::string WordGenerator::sentence(int words, const std::string& include) {
    std::string s;
    const int at = include.empty() ? -1 : int(rng_.below(std::uint64_t(words)));
    for (int i = 0; i < words; ++i) {
        if (i > 0)
            s += rng_.chance(0.08) ? ", " : " ";
        if (i == at)
            s += include;
        else
            s += poolWord();
    }
    return turkishUpper(s) + '.';
}

void WordGenerator::meanings(WordRecord& r, const std::string& headword) {
    static const Weighted senseCount({65, 25, 7, 3});
    const int senses = 1 + int(senseCount.draw(rng_));
    r.anlam1.clear();
    for (int i = 0; i < senses; ++i) {
        if (senses > 1) {
            if (i > 0)
                r.anlam1 += '\n';
            r.anlam1 += std::to_string(i + 1) + ". ";
        }
        const double kind = rng_.unit();
        if (kind < 0.2) {
            // Synonyms.
            const int n = 1 + int(rng_.below(3));
            std::string s;
            for (int k = 0; k < n; ++k)
                s += (k ? ", " : "") + poolWord();
            r.anlam1 += turkishUpper(s) + '.';
        } else if (kind < 0.25) {
            r.anlam1 += markers()[rng_.below(markers().size())];
            r.anlam1 += sentence(3 + int(rng_.below(6)), {});
        } else if (kind < 0.27) {
            r.anlam1 += "Bkz. " + stem(2) + '.';
        } else {
            const int words = 2 + int(rng_.below(5) + rng_.below(5)) +
                              (rng_.chance(0.25) ? int(rng_.below(10)) : 0);
            r.anlam1 += sentence(words, {});
        }
    }
    const double second = rng_.unit();
    r.anlam2.clear();
    if (second < 0.45) {
        std::string inflected = headword;
        if (rng_.chance(0.5))
            addSuffix(inflected, caseEndings()[rng_.below(caseEndings().size())]);
        r.anlam2 = sentence(5 + int(rng_.below(10)), inflected);
    } else if (second < 0.55) {
        r.anlam2 = "Eş anlamlısı: " + poolWord() + '.';
    } else if (second < 0.59) {
        r.anlam2 = "Karşıt anlamlısı: " + poolWord() + '.';
    }
}

void WordGenerator::next(WordRecord& r) {
    r.kelime = headword();
    meanings(r, r.kelime);
}

} // namespace bench
