#include "foundation/lzhuf.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>

namespace ds {

namespace {

constexpr int RingSize = 4096;
constexpr int LookAhead = 60;
// Matches up to this length are cheaper as literals.
constexpr int Threshold = 2;
constexpr int SymbolCount = 256 - Threshold + LookAhead; // 314: bytes, then match lengths
constexpr int NodeCount = SymbolCount * 2 - 1;           // 627
constexpr int Root = NodeCount - 1;
constexpr unsigned MaxFreq = 0x8000;
constexpr int Nil = RingSize; // "no node" in the match trees

// Codes of the upper six bits of a match position: one code of 3 bits, three of 4, eight of 5,
// twelve of 6, twenty-four of 7 and sixteen of 8, assigned in canonical order. The decoder looks
// them up by the next eight bits of the stream.
struct TPositionCodes {
    std::array<std::uint8_t, 64> code{};
    std::array<std::uint8_t, 64> length{};
    std::array<std::uint8_t, 256> upperOf{};
    std::array<std::uint8_t, 256> lengthOf{};
};

constexpr TPositionCodes MakePositionCodes() {
    constexpr std::array<int, 6> countOfLength{1, 3, 8, 12, 24, 16}; // lengths 3 to 8
    TPositionCodes t;
    int upper = 0;
    unsigned next = 0;
    for (int len = 3; len <= 8; ++len) {
        for (int k = 0; k < countOfLength[std::size_t(len - 3)]; ++k, ++upper) {
            t.code[std::size_t(upper)] = std::uint8_t(next);
            t.length[std::size_t(upper)] = std::uint8_t(len);
            const unsigned span = 1u << (8 - len);
            for (unsigned v = next; v < next + span; ++v) {
                t.upperOf[v] = std::uint8_t(upper);
                t.lengthOf[v] = std::uint8_t(len);
            }
            next += span;
        }
    }
    return t;
}

constexpr TPositionCodes PositionCodes = MakePositionCodes();

// Bits go most significant first; the last byte is padded with zero bits.
class TBitWriter {
public:
    explicit TBitWriter(std::string& out) : m_out(out) {}
    void Put(unsigned value, int bits) {
        for (int i = bits - 1; i >= 0; --i) {
            PutBit((value >> i) & 1u);
        }
    }
    void PutBit(unsigned bit) {
        m_acc = (m_acc << 1) | bit;
        if (++m_count == 8) {
            m_out.push_back(static_cast<char>(m_acc));
            m_acc = 0;
            m_count = 0;
        }
    }
    void Flush() {
        if (m_count > 0) {
            m_out.push_back(static_cast<char>(m_acc << (8 - m_count)));
            m_acc = 0;
            m_count = 0;
        }
    }

private:
    std::string& m_out;
    unsigned m_acc = 0;
    int m_count = 0;
};

// Past the end of the stream every bit reads as 0. Bits are taken from a 64-bit window filled a
// byte at a time, so a bit costs a shift instead of a bounds check and a byte load.
class TBitReader {
public:
    explicit TBitReader(std::string_view in)
        : m_next(reinterpret_cast<const unsigned char*>(in.data())), m_end(m_next + in.size()) {}
    unsigned GetBit() {
        if (m_count == 0) {
            Refill();
        }
        const auto bit = unsigned(m_window >> 63);
        m_window <<= 1;
        --m_count;
        return bit;
    }
    // bits <= 25.
    unsigned Get(int bits) {
        if (m_count < bits) {
            Refill();
        }
        const auto v = unsigned(m_window >> (64 - bits));
        m_window <<= bits;
        m_count -= bits;
        return v;
    }
    unsigned Peek8() {
        if (m_count < 8) {
            Refill();
        }
        return unsigned(m_window >> 56);
    }
    void Skip(int bits) {
        m_window <<= bits;
        m_count -= bits;
    }

private:
    // Tops the window up to at least 57 bits.
    void Refill() {
        while (m_count <= 56) {
            const std::uint64_t byte = m_next < m_end ? *m_next++ : 0u;
            m_window |= byte << (56 - m_count);
            m_count += 8;
        }
    }

    const unsigned char* m_next;
    const unsigned char* m_end;
    std::uint64_t m_window = 0;
    int m_count = 0;
};

// The adaptive Huffman tree over the 314 symbols. Nodes are kept ordered by frequency; the two
// children of a node are always neighbours (son and son + 1). Leaves are stored as son values of
// NodeCount + symbol.
class THuffman {
public:
    THuffman() {
        for (int i = 0; i < SymbolCount; ++i) {
            m_freq[i] = 1;
            m_son[i] = i + NodeCount;
            m_parent[i + NodeCount] = i;
        }
        for (int i = 0, j = SymbolCount; j <= Root; i += 2, ++j) {
            m_freq[j] = m_freq[i] + m_freq[i + 1];
            m_son[j] = i;
            m_parent[i] = m_parent[i + 1] = j;
        }
        m_freq[NodeCount] = 0xffff; // sentinel that stops the search in Update
        m_parent[Root] = 0;
    }

    void Encode(unsigned symbol, TBitWriter& out) {
        // Walk from the leaf to the root, then send the path from the root down. The path is
        // collected whole, so no depth of the tree can truncate it.
        std::array<unsigned char, NodeCount> path{};
        int depth = 0;
        for (int k = m_parent[int(symbol) + NodeCount]; k != Root; k = m_parent[k]) {
            path[std::size_t(depth++)] = static_cast<unsigned char>(k & 1);
        }
        while (depth > 0) {
            out.PutBit(path[std::size_t(--depth)]);
        }
        Update(symbol);
    }

    unsigned Decode(TBitReader& in) {
        int c = m_son[Root];
        while (c < NodeCount) {
            c = m_son[c + int(in.GetBit())];
        }
        const auto symbol = unsigned(c - NodeCount);
        Update(symbol);
        return symbol;
    }

private:
    // Halves every leaf frequency and rebuilds the inner nodes, so frequencies stay bounded.
    void Rebuild() {
        int j = 0;
        for (int i = 0; i < NodeCount; ++i) {
            if (m_son[i] >= NodeCount) {
                m_freq[j] = (m_freq[i] + 1) / 2;
                m_son[j] = m_son[i];
                ++j;
            }
        }
        for (int i = 0, n = SymbolCount; n < NodeCount; i += 2, ++n) {
            const unsigned f = m_freq[i] + m_freq[i + 1];
            int k = n - 1;
            while (f < m_freq[k]) {
                --k;
            }
            ++k;
            for (int m = n; m > k; --m) {
                m_freq[m] = m_freq[m - 1];
                m_son[m] = m_son[m - 1];
            }
            m_freq[k] = f;
            m_son[k] = i;
        }
        for (int i = 0; i < NodeCount; ++i) {
            const int k = m_son[i];
            m_parent[k] = i;
            if (k < NodeCount) {
                m_parent[k + 1] = i;
            }
        }
    }

    // Counts the symbol and swaps nodes upward to keep the frequency order.
    void Update(unsigned symbol) {
        if (m_freq[Root] == MaxFreq) {
            Rebuild();
        }
        int c = m_parent[int(symbol) + NodeCount];
        do {
            const unsigned k = ++m_freq[c];
            int l = c + 1;
            if (k > m_freq[l]) {
                while (k > m_freq[++l]) {
                }
                --l;
                m_freq[c] = m_freq[l];
                m_freq[l] = k;
                const int i = m_son[c];
                m_parent[i] = l;
                if (i < NodeCount) {
                    m_parent[i + 1] = l;
                }
                const int j = m_son[l];
                m_son[l] = i;
                m_parent[j] = c;
                if (j < NodeCount) {
                    m_parent[j + 1] = c;
                }
                m_son[c] = j;
                c = l;
            }
            c = m_parent[c];
        } while (c != 0);
    }

    std::array<unsigned, NodeCount + 1> m_freq{};
    std::array<int, NodeCount + SymbolCount> m_parent{};
    std::array<int, NodeCount> m_son{};
};

void EncodePosition(unsigned distance, TBitWriter& out) {
    const unsigned upper = distance >> 6;
    const int len = PositionCodes.length[upper];
    out.Put(unsigned(PositionCodes.code[upper]) >> (8 - len), len);
    out.Put(distance & 0x3f, 6);
}

unsigned DecodePosition(TBitReader& in) {
    const unsigned v = in.Peek8();
    in.Skip(PositionCodes.lengthOf[v]);
    return (unsigned(PositionCodes.upperOf[v]) << 6) | in.Get(6);
}

// Finds the longest earlier match of the look-ahead with binary search trees over the ring:
// one tree per first byte, each node a ring position ordered by the 60 bytes starting there.
class TMatchFinder {
public:
    // The ring plus a copy of its first LookAhead - 1 bytes, so keys never wrap, plus room for
    // the last eight-byte load of a key comparison (never counted).
    std::array<unsigned char, RingSize + LookAhead - 1 + 8> ring{};
    int matchLength = 0;
    int matchDistance = 0;

    TMatchFinder() {
        m_right.fill(Nil);
        m_parent.fill(Nil);
        m_left.fill(Nil);
    }

    void Insert(int r) {
        const unsigned char* key = &ring[std::size_t(r)];
        int p = RingSize + 1 + key[0];
        int cmp = 1;
        m_right[std::size_t(r)] = m_left[std::size_t(r)] = Nil;
        matchLength = 0;
        for (;;) {
            int& next = cmp >= 0 ? m_right[std::size_t(p)] : m_left[std::size_t(p)];
            if (next == Nil) {
                next = r;
                m_parent[std::size_t(r)] = p;
                return;
            }
            p = next;
            const int i = CommonLength(key, &ring[std::size_t(p)]);
            if (i < LookAhead) {
                cmp = int(key[i]) - int(ring[std::size_t(p + i)]);
            }
            if (i <= Threshold) {
                continue;
            }
            const int distance = ((r - p) & (RingSize - 1)) - 1;
            if (i > matchLength) {
                matchDistance = distance;
                matchLength = i;
                if (matchLength >= LookAhead) {
                    break;
                }
            } else if (i == matchLength && distance < matchDistance) {
                matchDistance = distance;
            }
        }
        // A full-length match: r takes p's place in the tree, p leaves it (r is newer).
        const auto ur = std::size_t(r);
        const auto up = std::size_t(p);
        m_parent[ur] = m_parent[up];
        m_left[ur] = m_left[up];
        m_right[ur] = m_right[up];
        m_parent[std::size_t(m_left[up])] = r;
        m_parent[std::size_t(m_right[up])] = r;
        ReplaceChild(m_parent[up], p, r);
        m_parent[up] = Nil;
    }

    void Remove(int p) {
        const auto up = std::size_t(p);
        if (m_parent[up] == Nil) {
            return;
        }
        int q;
        if (m_right[up] == Nil) {
            q = m_left[up];
        } else if (m_left[up] == Nil) {
            q = m_right[up];
        } else {
            q = m_left[up];
            if (m_right[std::size_t(q)] != Nil) {
                do {
                    q = m_right[std::size_t(q)];
                } while (m_right[std::size_t(q)] != Nil);
                const auto uq = std::size_t(q);
                m_right[std::size_t(m_parent[uq])] = m_left[uq];
                m_parent[std::size_t(m_left[uq])] = m_parent[uq];
                m_left[uq] = m_left[up];
                m_parent[std::size_t(m_left[up])] = q;
            }
            m_right[std::size_t(q)] = m_right[up];
            m_parent[std::size_t(m_right[up])] = q;
        }
        m_parent[std::size_t(q)] = m_parent[up];
        ReplaceChild(m_parent[up], p, q);
        m_parent[up] = Nil;
    }

private:
    // Length of the common start of two keys that agree in their first byte, at most LookAhead;
    // eight bytes are compared at a time.
    static int CommonLength(const unsigned char* a, const unsigned char* b) noexcept {
        for (int i = 1; i < LookAhead; i += 8) {
            std::uint64_t x;
            std::uint64_t y;
            std::memcpy(&x, a + i, 8);
            std::memcpy(&y, b + i, 8);
            const std::uint64_t diff = x ^ y;
            if (diff != 0) {
                const int bit = std::endian::native == std::endian::little ? std::countr_zero(diff)
                                                                           : std::countl_zero(diff);
                return std::min(i + bit / 8, LookAhead);
            }
        }
        return LookAhead;
    }

    void ReplaceChild(int parent, int oldChild, int newChild) {
        const auto u = std::size_t(parent);
        if (m_right[u] == oldChild) {
            m_right[u] = newChild;
        } else {
            m_left[u] = newChild;
        }
    }

    // Index Nil is a scratch slot written when a child link is Nil; RingSize + 1 + byte are the
    // 256 tree roots.
    std::array<int, RingSize + 1> m_left{};
    std::array<int, RingSize + 257> m_right{};
    std::array<int, RingSize + 1> m_parent{};
};

} // namespace

void LzhufEncode(std::string_view plain, std::string& out) {
    if (plain.empty()) {
        return;
    }
    auto finder = std::make_unique<TMatchFinder>();
    auto huff = std::make_unique<THuffman>();
    TBitWriter bits(out);
    auto& ring = finder->ring;
    ring.fill(' ');

    std::size_t next = 0; // next plain byte to read
    int s = 0;
    int r = RingSize - LookAhead;
    int len = 0;
    while (len < LookAhead && next < plain.size()) {
        ring[std::size_t(r + len++)] = static_cast<unsigned char>(plain[next++]);
    }
    for (int i = 1; i <= LookAhead; ++i) {
        finder->Insert(r - i);
    }
    finder->Insert(r);
    do {
        int matchLength = finder->matchLength > len ? len : finder->matchLength;
        if (matchLength <= Threshold) {
            matchLength = 1;
            huff->Encode(ring[std::size_t(r)], bits);
        } else {
            huff->Encode(unsigned(255 - Threshold + matchLength), bits);
            EncodePosition(unsigned(finder->matchDistance), bits);
        }
        int i = 0;
        for (; i < matchLength && next < plain.size(); ++i) {
            finder->Remove(s);
            const auto c = static_cast<unsigned char>(plain[next++]);
            ring[std::size_t(s)] = c;
            if (s < LookAhead - 1) {
                ring[std::size_t(s + RingSize)] = c;
            }
            s = (s + 1) & (RingSize - 1);
            r = (r + 1) & (RingSize - 1);
            finder->Insert(r);
        }
        for (; i < matchLength; ++i) {
            finder->Remove(s);
            s = (s + 1) & (RingSize - 1);
            r = (r + 1) & (RingSize - 1);
            if (--len > 0) {
                finder->Insert(r);
            }
        }
    } while (len > 0);
    bits.Flush();
}

void LzhufDecode(std::string_view stream, std::size_t plainSize, std::string& out) {
    if (plainSize == 0) {
        return;
    }
    auto huff = std::make_unique<THuffman>();
    TBitReader bits(stream);
    std::array<unsigned char, RingSize> ring{};
    ring.fill(' ');
    unsigned r = RingSize - LookAhead;
    const std::size_t start = out.size();
    out.resize(start + plainSize);
    auto* dest = reinterpret_cast<unsigned char*>(out.data() + start);
    std::size_t count = 0;
    while (count < plainSize) {
        const unsigned symbol = huff->Decode(bits);
        if (symbol < 256) {
            const auto c = static_cast<unsigned char>(symbol);
            dest[count++] = c;
            ring[r] = c;
            r = (r + 1) & (RingSize - 1);
            continue;
        }
        unsigned from = (r - DecodePosition(bits) - 1) & (RingSize - 1);
        const std::size_t length =
            std::min<std::size_t>(symbol - 255 + Threshold, plainSize - count);
        for (std::size_t k = 0; k < length; ++k) {
            const unsigned char c = ring[from];
            from = (from + 1) & (RingSize - 1);
            dest[count++] = c;
            ring[r] = c;
            r = (r + 1) & (RingSize - 1);
        }
    }
}

} // namespace ds
