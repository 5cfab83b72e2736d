// 8.3 names: which host names are valid 8.3 names, how the others get an
// alias BASIS~N.EXT, and how a directory's names are looked up by DOS paths.
#include <algorithm>
#include <array>
#include <charconv>
#include <numeric>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "dos/dos_internal.h"

namespace dosi {

static constexpr bool legal_83_char_slow(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return true;
    if (c >= 'a' && c <= 'z') return true;
    if (c >= '0' && c <= '9') return true;
    switch (c) {
    case '!': case '#': case '$': case '%': case '&': case '\'': case '(': case ')':
    case '-': case '@': case '^': case '_': case '`': case '{': case '}': case '~':
        return true;
    default:
        return false;
    }
}

static constexpr std::array<bool, 256> LEGAL_83 = [] {
    std::array<bool, 256> ok{};
    for (int c = 0; c < 256; ++c) ok[size_t(c)] = legal_83_char_slow(static_cast<unsigned char>(c));
    return ok;
}();

static bool legal_83_char(unsigned char c) { return LEGAL_83[c]; }

std::string upper_ascii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return out;
}

// Appends the alias form of s to out until out holds limit characters:
// upper case, blanks and dots dropped, characters a short name cannot hold
// become '_' (one per UTF-8 character).
static void alias_chars(std::string_view s, std::string& out, size_t limit) {
    for (size_t i = 0; i < s.size() && out.size() < limit; ++i) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c == ' ' || c == '.') continue;
        if (c >= 0xC0 && c < 0xF8) {
            // A UTF-8 lead byte and its continuation bytes: one character.
            size_t j = i + 1;
            while (j < s.size() && (static_cast<unsigned char>(s[j]) & 0xC0) == 0x80 &&
                   j - i < 4)
                ++j;
            out += '_';
            i = j - 1;
            continue;
        }
        if (legal_83_char(c))
            out += (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : char(c);
        else
            out += '_';
    }
}

}  // namespace dosi

using namespace dosi;

bool dos_is_valid_83(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    size_t dot = name.find('.');
    std::string_view base = name.substr(0, dot);
    std::string_view ext = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
    if (base.empty() || base.size() > 8) return false;
    if (dot != std::string_view::npos && (ext.empty() || ext.size() > 3)) return false;
    for (unsigned char c : base)
        if (!legal_83_char(c)) return false;
    for (unsigned char c : ext)
        if (!legal_83_char(c)) return false;
    return true;
}

void dos_alias_basis(std::string_view name, std::string& basis, std::string& ext) {
    basis.clear();
    ext.clear();
    // Leading dots and blanks go; the extension follows the last dot.
    size_t start = 0;
    while (start < name.size() && (name[start] == '.' || name[start] == ' ')) ++start;
    std::string_view rest = name.substr(start);
    size_t dot = rest.rfind('.');
    std::string_view b = rest, e;
    if (dot != std::string_view::npos) {
        b = rest.substr(0, dot);
        e = rest.substr(dot + 1);
    }
    alias_chars(b, basis, 8);
    alias_chars(e, ext, 3);
    if (basis.size() > 8) basis.resize(8);
    if (ext.size() > 3) ext.resize(3);
    if (basis.empty()) basis = "_";
}

namespace dosi {

// BASIS~N.EXT, the basis cut so that the name part stays within 8
// characters (at least one character of it stays).
static void alias_candidate_into(const std::string& basis, const std::string& ext, unsigned n,
                                 std::string& out) {
    char tail[16];
    tail[0] = '~';
    const size_t tail_size = size_t(std::to_chars(tail + 1, tail + sizeof tail, n).ptr - tail);
    size_t keep = tail_size >= 8 ? 1 : 8 - tail_size;
    out.assign(basis, 0, std::min(keep, basis.size()));
    out.append(tail, tail_size);
    if (!ext.empty()) {
        out += '.';
        out += ext;
    }
}

static std::string alias_candidate(const std::string& basis, const std::string& ext, unsigned n) {
    std::string out;
    alias_candidate_into(basis, ext, n, out);
    return out;
}

namespace {

// The 8.3 names given out in a directory: an open-addressing set of views
// into the table's alias strings, which stay where they are meanwhile.
class NameSet {
public:
    explicit NameSet(size_t n) {
        size_t cap = 16;
        while (cap < n * 2) cap <<= 1;
        slots_.assign(cap, std::string_view());
        mask_ = cap - 1;
    }
    bool contains(std::string_view s) const { return !slots_[find(s)].empty(); }
    // Adds s (which must outlive the set); false when it was there.
    bool insert(std::string_view s) {
        size_t i = find(s);
        if (!slots_[i].empty()) return false;
        slots_[i] = s;
        return true;
    }

private:
    size_t find(std::string_view s) const {
        size_t i = std::hash<std::string_view>()(s) & mask_;
        while (!slots_[i].empty() && slots_[i] != s) i = (i + 1) & mask_;
        return i;
    }
    std::vector<std::string_view> slots_;
    size_t mask_ = 0;
};

// The upper-case form of a name that is a valid 8.3 name (as
// dos_is_valid_83), into out (12 characters at most); false for others.
bool upper_83(std::string_view name, char* out, size_t& size) {
    const size_t n = name.size();
    if (n == 0 || n > 12) return false;
    size_t dot = n;
    for (size_t i = 0; i < n; ++i) {
        unsigned char c = static_cast<unsigned char>(name[i]);
        if (c == '.' && dot == n) {
            dot = i;
            out[i] = '.';
            continue;
        }
        if (!legal_83_char(c)) return false;
        out[i] = (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : char(c);
    }
    if (dot == 0 || dot > 8) return false;
    if (dot < n && (n - dot - 1 == 0 || n - dot - 1 > 3)) return false;
    size = n;
    return true;
}

}  // namespace

void assign_aliases(DirTable& t, const DirTable* previous) {
    const size_t n = t.host.size();
    t.alias.assign(n, std::string());
    t.dead.assign(n, 0);
    t.dead_count = 0;
    if (t.kind.size() != n) t.kind.assign(n, 0);   // 0: type not known
    NameSet taken(n);
    std::vector<char> done(n, 0);

    // Valid 8.3 names keep their upper-case form; among names differing only
    // in case the first by bytes keeps it (the all upper-case one if present).
    for (size_t i = 0; i < n; ++i) {
        char up[12];
        size_t size = 0;
        if (!upper_83(t.host[i], up, size)) continue;
        if (taken.contains(std::string_view(up, size))) continue;
        t.alias[i].assign(up, size);
        taken.insert(t.alias[i]);
        done[i] = 1;
    }
    // Aliases this directory gave before stay while they are free.
    if (previous != nullptr && !previous->alias.empty()) {
        std::unordered_map<std::string_view, std::string_view> before;
        for (size_t i = 0; i < previous->host.size(); ++i)
            if (!previous->dead[i] && previous->alias[i] != upper_ascii(previous->host[i]))
                before.emplace(previous->host[i], previous->alias[i]);
        if (!before.empty()) {
            for (size_t i = 0; i < n; ++i) {
                if (done[i]) continue;
                auto it = before.find(t.host[i]);
                if (it == before.end()) continue;
                if (taken.contains(it->second)) continue;
                t.alias[i] = std::string(it->second);
                taken.insert(t.alias[i]);
                done[i] = 1;
            }
        }
    }
    // The rest, in byte order: BASIS~N.EXT with N the smallest free number.
    // Taken names only grow, so each basis resumes where it stopped.
    std::unordered_map<std::string, unsigned> next_n;
    std::string basis, ext, key, a;
    for (size_t i = 0; i < n; ++i) {
        if (done[i]) continue;
        dos_alias_basis(t.host[i], basis, ext);
        key.assign(basis);
        key += '.';
        key += ext;
        unsigned& k = next_n.try_emplace(key, 1u).first->second;
        for (;; ++k) {
            alias_candidate_into(basis, ext, k, a);
            if (taken.contains(a)) continue;
            t.alias[i] = a;
            taken.insert(t.alias[i]);
            ++k;
            break;
        }
    }
}

static void build_index(DirTable& t) {
    if (t.indexed) return;
    const size_t n = t.host.size();
    t.by_host.reserve(n);
    t.by_alias.reserve(n);
    t.by_fold.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        if (t.dead[i]) continue;
        t.by_host.emplace(t.host[i], t.alias[i]);
        t.by_alias.emplace(t.alias[i], t.host[i]);
        t.by_fold[upper_ascii(t.host[i])].push_back(t.host[i]);
    }
    t.indexed = true;
}

const std::string* lookup(DirTable& t, std::string_view component) {
    build_index(t);
    std::string key(component);
    if (auto it = t.by_host.find(key); it != t.by_host.end()) return &it->first;
    std::string up = upper_ascii(component);
    if (auto it = t.by_alias.find(up); it != t.by_alias.end()) return &it->second;
    if (auto it = t.by_fold.find(up); it != t.by_fold.end() && !it->second.empty())
        return &*std::min_element(it->second.begin(), it->second.end());   // first in byte order
    return nullptr;
}

int position_of(const DirTable& t, const std::string& host) {
    auto it = std::lower_bound(t.host.begin(), t.host.end(), host);
    if (it == t.host.end() || *it != host) return -1;
    size_t pos = size_t(it - t.host.begin());
    return t.dead[pos] ? -1 : int(pos);
}

// Drops the removed entries once they are the larger part.
static void compact(DirTable& t) {
    if (t.dead_count < 64 || t.dead_count * 2 < t.host.size()) return;
    size_t out = 0;
    for (size_t i = 0; i < t.host.size(); ++i) {
        if (t.dead[i]) continue;
        if (out != i) {
            t.host[out] = std::move(t.host[i]);
            t.alias[out] = std::move(t.alias[i]);
            t.kind[out] = t.kind[i];
        }
        ++out;
    }
    t.host.resize(out);
    t.alias.resize(out);
    t.kind.resize(out);
    t.dead.assign(out, 0);
    t.stored.clear();
    t.dead_count = 0;
}

void table_remove(DirTable& t, const std::string& host) {
    int pos = position_of(t, host);
    if (pos < 0) return;
    build_index(t);
    const std::string alias = t.alias[size_t(pos)];
    t.dead[size_t(pos)] = 1;
    ++t.dead_count;
    t.by_host.erase(host);
    t.by_alias.erase(alias);
    // Numbers may have come free.
    if (alias != upper_ascii(host)) t.next_n.clear();
    auto it = t.by_fold.find(upper_ascii(host));
    if (it != t.by_fold.end()) {
        std::vector<std::string>& v = it->second;
        v.erase(std::remove(v.begin(), v.end(), host), v.end());
        if (v.empty()) t.by_fold.erase(it);
    }
    compact(t);
}

void table_add(DirTable& t, const std::string& host) {
    if (position_of(t, host) >= 0) return;
    build_index(t);
    std::string alias;
    if (dos_is_valid_83(host) && t.by_alias.count(upper_ascii(host)) == 0) {
        alias = upper_ascii(host);
    } else {
        std::string basis, ext;
        dos_alias_basis(host, basis, ext);
        unsigned& k = t.next_n.try_emplace(basis + "." + ext, 1u).first->second;
        for (;; ++k) {
            alias = alias_candidate(basis, ext, k);
            if (t.by_alias.count(alias) == 0) break;
        }
        ++k;
    }
    auto it = std::lower_bound(t.host.begin(), t.host.end(), host);
    size_t pos = size_t(it - t.host.begin());
    if (it != t.host.end() && *it == host) {
        t.dead[pos] = 0;   // a removed name comes back
        --t.dead_count;
        t.alias[pos] = alias;
        t.kind[pos] = 0;   // perhaps another type now
    } else {
        t.host.insert(it, host);
        t.alias.insert(t.alias.begin() + long(pos), alias);
        t.kind.insert(t.kind.begin() + long(pos), 0);
        t.dead.insert(t.dead.begin() + long(pos), 0);
        t.stored.clear();
    }
    t.by_host.emplace(host, alias);
    t.by_alias.emplace(alias, host);
    t.by_fold[upper_ascii(host)].push_back(host);
}

}  // namespace dosi

std::vector<std::string> dos_assign_short_names(const std::vector<std::string>& names) {
    std::vector<size_t> order(names.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return names[a] < names[b]; });
    DirTable t;
    for (size_t i : order) t.host.push_back(names[i]);
    assign_aliases(t, nullptr);
    std::vector<std::string> out(names.size());
    for (size_t k = 0; k < order.size(); ++k) out[order[k]] = t.alias[k];
    return out;
}
