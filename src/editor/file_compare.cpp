/*
 * Compares two texts line by line and, inside changed lines, character by character. The
 * constructor trims the lines and runs CompareLines, which walks both texts together, looks for
 * the next common run after a mismatch and hands uneven blocks to AlignBlock. The result is two
 * tables, m_leftObj and m_rightObj, that give each line a line of the other text. Two lines are a
 * pair only when they point at each other, and a one-way pointer just tells where an extra line
 * belongs. The query methods only read these tables, and LineState and PartnerColumn run
 * AlignChars again for the line asked about.
 */
#include "editor/file_compare.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace ds {

namespace {

// Blanks and control characters around a line do not make it differ.
std::string_view TrimCompareBlanks(std::string_view s) {
    // The casts matter where char is signed: bytes above 127 would be negative there and would be
    // trimmed as blanks.
    std::size_t b = 0;
    std::size_t e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ') {
        ++b;
    }
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') {
        --e;
    }
    return s.substr(b, e - b);
}

// Equal characters from 1-based positions pa and qb, counting at most limit of them.
int CountEqualChars(std::string_view a, int pa, std::string_view b, int qb, int limit) {
    int count = 0;
    const int la = static_cast<int>(a.size());
    const int lb = static_cast<int>(b.size());
    while (count < limit && pa + count <= la && qb + count <= lb &&
           a[pa + count - 1] == b[qb + count - 1]) {
        ++count;
    }
    return count;
}

// The offsets start above any that is tried, so the first candidate is never ruled out as lying
// farther away on both sides.
struct TSkip {
    int count = 0;
    int a = 65536;
    int b = 65536;
};

// The best resynchronisation of two lines after a mismatch at p and q.
TSkip FindCharResync(std::string_view a, int p, std::string_view b, int q) {
    TSkip best;
    // Offsets are tried by their larger half k, nearest first, and each uneven pair in both
    // orders. For "hello world" against "hello, world" the mismatch is at 6 and 6, and skipping 0
    // and 1 characters finds " world", a run of 6.
    for (int k = 1; k <= 48; ++k) {
        for (int l = 0; l <= k; ++l) {
            const int candidates[2][2] = {{k, l}, {l, k}};
            for (int c = 0; c < (l == k ? 1 : 2); ++c) {
                const int sa = candidates[c][0];
                const int sb = candidates[c][1];
                const int count = CountEqualChars(a, p + sa, b, q + sb, 33);
                // A later candidate must have a longer run, must not skip more on both sides, and
                // needs a run of at least half its larger skip: a skip of 10 needs 5 equal
                // characters.
                if (count > best.count && !(sa > best.a && sb > best.b) &&
                    count >= std::max(sa, sb) / 2) {
                    best = {count, sa, sb};
                }
                // A run of 33 is the most that is counted, so nothing better can follow.
                if (best.count > 32) {
                    return best;
                }
            }
        }
    }
    return best;
}

} // namespace

// Maps each character of one line to a position in the other. Positions are 1-based, entry 0 stays
// 0, and the map of b comes before the map of a in the parameters. On nullopt the maps are filled
// only up to the point where the alignment stopped.
std::optional<TCharAlignment> AlignChars(std::string_view a, std::string_view b,
                                         std::vector<int>& mapB, std::vector<int>& mapA) {
    const int la = static_cast<int>(a.size());
    const int lb = static_cast<int>(b.size());
    mapA.assign(a.size() + 1, 0);
    mapB.assign(b.size() + 1, 0);
    TCharAlignment result;
    int p = 1;
    int q = 1;
    while (p <= la && q <= lb) {
        if (a[p - 1] == b[q - 1]) {
            mapA[p++] = q;
            // The line above has already advanced p, so p - 1 is the position just matched.
            mapB[q++] = p - 1;
            continue;
        }
        TSkip skip = FindCharResync(a, p, b, q);
        if (skip.count <= 1) {
            const int restA = la - p + 1;
            const int restB = lb - q + 1;
            // Without a usable run the rest counts as one replaced block, but only if it is short
            // beside what is already behind. At position 41 a rest of 20 passes and 21 does not,
            // and from position 196 on the limit stays at 97.
            if (restA * 2 >= std::min(196, p) || restB * 2 >= std::min(196, q)) {
                return std::nullopt;
            }
            skip = {0, restA, restB};
        }
        ++result.blocks;
        // Skips of equal length are replacements and map one to one in both directions, although
        // the characters differ. LineState therefore compares the characters too.
        if (skip.a == skip.b) {
            for (int t = 0; t < skip.a; ++t) {
                mapA[p + t] = q + t;
                mapB[q + t] = p + t;
            }
            result.unmatched += skip.a;
        } else {
            result.unmatched += std::max(skip.a, skip.b);
            // In an uneven block each character points to the one before the gap in the other
            // line, at least 1.
            for (int t = 0; t < skip.a; ++t) {
                mapA[p + t] = std::max(1, q - 1);
            }
            for (int t = 0; t < skip.b; ++t) {
                mapB[q + t] = std::max(1, p - 1);
            }
        }
        p += skip.a;
        q += skip.b;
    }
    // One line has ended, so what remains of the other points to its last character. This adds to
    // unmatched but not to blocks.
    for (; p <= la; ++p) {
        mapA[p] = lb;
        ++result.unmatched;
    }
    for (; q <= lb; ++q) {
        mapB[q] = la;
        ++result.unmatched;
    }
    return result;
}

// Rates how different two lines are, lower being more alike. "hello world" against "hello, world"
// has 1 unmatched character in 1 block: 20000 / 22 gives 909, less 1100 / 3, which is 366, leaves
// 543. Equal lines come out negative, and more so with length, so long equal lines weigh more than
// short ones. Only the length of a is used, so swapping the arguments can change the result.
int LineDistance(std::string_view a, std::string_view b) {
    if (a.empty() && b.empty()) {
        return 0;
    }
    if (a.empty() || b.empty()) {
        return FarLineDistance;
    }
    std::vector<int> mapA;
    std::vector<int> mapB;
    const auto aligned = AlignChars(a, b, mapB, mapA);
    if (!aligned) {
        return FarLineDistance;
    }
    const int la = static_cast<int>(a.size());
    return 10000 * (aligned->unmatched + aligned->blocks) / (2 * la) - (100 * la) / 3;
}

TFileCompare::TFileCompare(std::vector<std::string> left, std::vector<std::string> right)
    : m_left(std::move(left)), m_right(std::move(right)) {
    for (const std::string& line : m_left) {
        m_leftTrim.emplace_back(TrimCompareBlanks(line));
    }
    for (const std::string& line : m_right) {
        m_rightTrim.emplace_back(TrimCompareBlanks(line));
    }
    m_leftObj.assign(m_left.size(), -1);
    m_rightObj.assign(m_right.size(), -1);
    // On failure both tables go back to -1, so a half-finished comparison is never seen and no
    // line has a partner.
    if (!CompareLines()) {
        m_error = TooDifferentText;
        std::fill(m_leftObj.begin(), m_leftObj.end(), -1);
        std::fill(m_rightObj.begin(), m_rightObj.end(), -1);
    }
}

// Works on the trimmed lines, so a change of indentation alone is no difference. The indexes are
// not checked here.
bool TFileCompare::SameLine(int i, int j) const {
    return m_leftTrim[static_cast<std::size_t>(i)] == m_rightTrim[static_cast<std::size_t>(j)];
}

void TFileCompare::MarkInserted(int i0, int nLeft, int j0, int nRight) {
    for (int t = 0; t < nLeft; ++t) {
        m_leftObj[static_cast<std::size_t>(i0 + t)] = j0;
    }
    for (int t = 0; t < nRight; ++t) {
        m_rightObj[static_cast<std::size_t>(j0 + t)] = i0;
    }
}

namespace {

// Starting at 1 means that a run with a single non-empty line is not enough to resynchronise.
struct TLineSkip {
    int count = 1; // non-empty equal lines after the skip
    int left = 65536;
    int right = 65536;
};

} // namespace

// Pairs the lines of both texts from top to bottom and fills the two tables. False means that the
// texts are too different or that one of them is empty.
bool TFileCompare::CompareLines() {
    const int nL = static_cast<int>(m_left.size());
    const int nR = static_cast<int>(m_right.size());
    int i = 0;
    int j = 0;
    const auto match = [this](int l, int r) {
        m_leftObj[static_cast<std::size_t>(l)] = r;
        m_rightObj[static_cast<std::size_t>(r)] = l;
    };
    // Counts the non-empty equal lines from a candidate (empty lines match anything too easily
    // to count) and the whole run of equal lines.
    const auto countRun = [&](int l, int r, int& run) {
        int nonEmpty = 0;
        run = 0;
        while (l + run < nL && r + run < nR && SameLine(l + run, r + run) && nonEmpty < 33) {
            if (!m_left[static_cast<std::size_t>(l + run)].empty()) {
                ++nonEmpty;
            }
            ++run;
        }
        return nonEmpty;
    };
    while (i < nL && j < nR) {
        if (SameLine(i, j)) {
            match(i++, j++);
            continue;
        }
        TLineSkip best;
        // Skips of up to 196 lines are tried, nearest first, until a run with 33 non-empty lines
        // is found. Offsets past an end are harmless, since countRun then returns 0.
        for (int d = 1; d <= 196 && best.count <= 32; ++d) {
            if (i + d >= nL && j + d >= nR) {
                break;
            }
            for (int e = 0; e <= d && best.count <= 32; ++e) {
                const int cands[2][2] = {{d, e}, {e, d}};
                for (int c = 0; c < (e == d ? 1 : 2); ++c) {
                    const int sl = cands[c][0];
                    const int sr = cands[c][1];
                    int run = 0;
                    const int count = countRun(i + sl, j + sr, run);
                    // The farther the skip, the longer the run has to be, empty lines included: 3
                    // lines at distance 3, 10 at distance 32 and 20 at distance 196.
                    if (count > best.count && run >= std::min(d, 8) + d / 16 &&
                        !(sl > best.left && sr > best.right)) {
                        best = {count, sl, sr};
                    }
                }
            }
        }
        if (best.count <= 1) {
            // No common run follows, but two similar lines still pair up as a changed line, and
            // the walk goes on behind them.
            if (LineDistance(m_leftTrim[static_cast<std::size_t>(i)],
                             m_rightTrim[static_cast<std::size_t>(j)]) < 3000) {
                match(i++, j++);
                continue;
            }
            const int restL = nL - i;
            const int restR = nR - j;
            // The rest may become one last block if it is short beside the part already compared,
            // or if both rests are of nearly equal length. With 200 lines left on the left side,
            // 210 on the right give 5 percent and pass, while 212 give 6 and fail.
            const bool smallRests = restL * 2 < std::min(196, i) && restR * 2 < std::min(196, j);
            if (!smallRests && std::abs(restL - restR) * 100 / restL > 5) {
                return false;
            }
            best = {0, restL, restR};
        }
        // AlignBlock needs lines on both sides. One line against one needs no search, as
        // MarkInserted already makes them a pair, and the upper limit bounds the distance table.
        if (best.left > 0 && best.right > 0 && best.left + best.right >= 3 &&
            best.left + best.right <= 392) {
            AlignBlock(i, best.left, j, best.right);
        } else {
            MarkInserted(i, best.left, j, best.right);
        }
        i += best.left;
        j += best.right;
    }
    if (i >= nL && j < nR) {
        // Extra lines at the end point to the last line of the other text.
        for (int r = j; r < nR; ++r) {
            m_rightObj[static_cast<std::size_t>(r)] = nL - 1;
        }
    } else if (j >= nR && i < nL) {
        for (int l = i; l < nL; ++l) {
            m_leftObj[static_cast<std::size_t>(l)] = nR - 1;
        }
        i = nL;
    }
    // By now i has reached nL in either case, so false comes from an empty text: nL is 0, or j
    // never left 0.
    return nL > 0 && i >= nL && j > 0;
}

// Pairs the lines of two uneven blocks by likeness. The most similar pair becomes the anchor, and
// the search goes from there to both ends without crossing pairs. Both counts must be at least 1,
// because the first table entry is read without a check.
void TFileCompare::AlignBlock(int i0, int nLeft, int j0, int nRight) {
    std::vector<std::vector<int>> dist(static_cast<std::size_t>(nLeft),
                                       std::vector<int>(static_cast<std::size_t>(nRight)));
    int bestL = 0;
    int bestR = 0;
    for (int l = 0; l < nLeft; ++l) {
        for (int r = 0; r < nRight; ++r) {
            const int v = LineDistance(m_leftTrim[static_cast<std::size_t>(i0 + l)],
                                       m_rightTrim[static_cast<std::size_t>(j0 + r)]);
            dist[static_cast<std::size_t>(l)][static_cast<std::size_t>(r)] = v;
            if (v < dist[static_cast<std::size_t>(bestL)][static_cast<std::size_t>(bestR)]) {
                bestL = l;
                bestR = r;
            }
        }
    }
    // If even the best pair is this unlike, the block is taken as removed and inserted lines.
    if (dist[static_cast<std::size_t>(bestL)][static_cast<std::size_t>(bestR)] >= 2000) {
        MarkInserted(i0, nLeft, j0, nRight);
        return;
    }
    const auto d = [&](int l, int r) {
        return dist[static_cast<std::size_t>(l)][static_cast<std::size_t>(r)];
    };
    const int lastL = static_cast<int>(m_left.size()) - 1;
    const int lastR = static_cast<int>(m_right.size()) - 1;
    // These two turn positions in the block into lines of the text, held to its last line.
    const auto setL = [&](int l, int r) {
        m_leftObj[static_cast<std::size_t>(i0 + l)] = std::min(j0 + r, lastR);
    };
    const auto setR = [&](int r, int l) {
        m_rightObj[static_cast<std::size_t>(j0 + r)] = std::min(i0 + l, lastL);
    };
    setL(bestL, bestR);
    setR(bestR, bestL);
    // Outward from the anchor in one direction (step -1 towards the block's start, +1 towards
    // its end): the nearest similar pair wins unless a farther one is clearly better.
    for (const int step : {-1, 1}) {
        int al = bestL;
        int ar = bestR;
        const int endL = step < 0 ? -1 : nLeft;
        const int endR = step < 0 ? -1 : nRight;
        while (al + step != endL && ar + step != endR) {
            // The search starts with the far edge as its choice, so nearly every candidate counts
            // as nearer, and the edge pair itself is let in by the test on the maximum.
            int cl = endL - step;
            int cr = endR - step;
            int cd = std::numeric_limits<int>::max();
            bool chosen = false;
            const auto consider = [&](int l, int r) {
                const int v = d(l, r);
                const bool beyond = (l - cl) * step >= 0 && (r - cr) * step >= 0;
                const int extra = std::abs(l - cl) + std::abs(r - cr);
                // A pair farther out on both sides has to earn its distance: against a chosen
                // 1500, one 3 lines farther must be below 700, as 300 + 500 is the required gain.
                // A pair that is nearer on either side only has to be lower.
                const bool better =
                    beyond ? (cd == std::numeric_limits<int>::max() ? v < cd
                                                                    : cd - v > 100 * extra + 500)
                           : v < cd;
                if (better && v < FarLineDistance) {
                    cl = l;
                    cr = r;
                    cd = v;
                    chosen = true;
                }
            };
            const int rowL = al + step;
            const int colR = ar + step;
            // Only pairs that use the next line of at least one side are tried, so a step leaves a
            // gap on one side at most.
            for (int r = colR; r != endR; r += step) {
                consider(rowL, r);
            }
            for (int l = rowL + step; l != endL; l += step) {
                consider(l, colR);
            }
            if (!chosen) {
                break;
            }
            // Lines jumped over point one way to the partner of the chosen pair and therefore read
            // as inserted.
            for (int l = al + step; l != cl; l += step) {
                setL(l, cr);
            }
            for (int r = ar + step; r != cr; r += step) {
                setR(r, cl);
            }
            setL(cl, cr);
            setR(cr, cl);
            al = cl;
            ar = cr;
        }
        // What is left on either side points to the block's edge line of the other text.
        const int edgeR = step < 0 ? 0 : nRight - 1;
        const int edgeL = step < 0 ? 0 : nLeft - 1;
        // If both sides have lines left, the two edge lines end up pointing at each other and read
        // as a pair.
        for (int l = al + step; l != endL; l += step) {
            setL(l, edgeR);
        }
        for (int r = ar + step; r != endR; r += step) {
            setR(r, edgeL);
        }
    }
}

// Gives -1 for a line out of range and for each line after a failed comparison. A result of 0 or
// more may still be a one-way pointer, which Matched tells apart.
int TFileCompare::Partner(TCompareSide side, int line) const {
    const std::vector<int>& objs = side == TCompareSide::Left ? m_leftObj : m_rightObj;
    if (line < 0 || line >= static_cast<int>(objs.size())) {
        return -1;
    }
    return objs[static_cast<std::size_t>(line)];
}

bool TFileCompare::Matched(TCompareSide side, int line) const {
    const int other = Partner(side, line);
    if (other < 0) {
        return false;
    }
    const TCompareSide back = side == TCompareSide::Left ? TCompareSide::Right : TCompareSide::Left;
    return Partner(back, other) == line;
}

// A line without a mutual partner is inserted, and one that is equal after trimming keeps the
// default state. For the rest, changedChars gets one flag for each character of the untrimmed
// line.
TDiffLine TFileCompare::LineState(TCompareSide side, int line) const {
    TDiffLine state;
    if (!Matched(side, line)) {
        state.kind = TDiffLineKind::Inserted;
        return state;
    }
    const bool left = side == TCompareSide::Left;
    const int other = Partner(side, line);
    const int l = left ? line : other;
    const int r = left ? other : line;
    if (SameLine(l, r)) {
        return state;
    }
    state.kind = TDiffLineKind::Changed;
    const std::string& a =
        left ? m_left[static_cast<std::size_t>(line)] : m_right[static_cast<std::size_t>(line)];
    const std::string& b =
        left ? m_right[static_cast<std::size_t>(other)] : m_left[static_cast<std::size_t>(other)];
    std::vector<int> mapA;
    std::vector<int> mapB;
    const bool aligned = AlignChars(a, b, mapB, mapA).has_value();
    // All characters start as changed, and this stands if the alignment gives up.
    state.changedChars.assign(a.size(), true);
    for (std::size_t p = 1; aligned && p <= a.size(); ++p) {
        const int q = mapA[p];
        // The characters must map to each other and be equal. In "hello, world" the comma maps to
        // 5, but 5 maps back to 5 and not to 6, so only the comma is marked.
        const bool equal = q >= 1 && q <= static_cast<int>(b.size()) &&
                           mapB[static_cast<std::size_t>(q)] == static_cast<int>(p) &&
                           a[p - 1] == b[static_cast<std::size_t>(q - 1)];
        state.changedChars[p - 1] = !equal;
    }
    return state;
}

// Columns are 1-based, and 0 means that there is none. A one-way partner is enough here, so
// inserted lines get a column as well.
int TFileCompare::PartnerColumn(TCompareSide side, int line, int col) const {
    const int other = Partner(side, line);
    if (other < 0 || col <= 0) {
        return 0;
    }
    const bool left = side == TCompareSide::Left;
    const std::string& a =
        left ? m_left[static_cast<std::size_t>(line)] : m_right[static_cast<std::size_t>(line)];
    const std::string& b =
        left ? m_right[static_cast<std::size_t>(other)] : m_left[static_cast<std::size_t>(other)];
    if (a == b) {
        return col;
    }
    std::vector<int> mapA;
    std::vector<int> mapB;
    (void)AlignChars(a, b, mapB, mapA);
    // A column past the end takes the mapping of the last character, and an empty line reads entry
    // 0, which is 0. Columns that a failed alignment did not reach also give 0.
    const int p = std::min(col, static_cast<int>(a.size()));
    return std::min(mapA[static_cast<std::size_t>(p)], static_cast<int>(b.size()));
}

// Walks from the caret line in one direction, with pos and obj moving in step through the two
// texts, and returns the first line where they stop being an equal pair. The caret line itself is
// not tested.
std::optional<int> TFileCompare::FindDifference(TCompareSide side, int caretLine,
                                                bool backwards) const {
    const bool left = side == TCompareSide::Left;
    const int nX = static_cast<int>(left ? m_left.size() : m_right.size());
    const int nY = static_cast<int>(left ? m_right.size() : m_left.size());
    const TCompareSide back = left ? TCompareSide::Right : TCompareSide::Left;
    if (nX == 0) {
        return std::nullopt;
    }
    const int dir = backwards ? -1 : 1;
    int pos = caretLine;
    int obj = 0;
    if (pos >= nX) {
        if (!backwards) {
            return std::nullopt;
        }
        // A caret below the last line searches backwards from just past the end, so the last line
        // is the first to be tested.
        pos = nX;
        obj = Partner(side, nX - 1) + 1;
    } else {
        obj = Partner(side, pos);
        if (pos + dir >= 0 && pos + dir < nX && Partner(side, pos + dir) == obj) {
            obj -= dir;
        }
    }
    for (;;) {
        pos += dir;
        obj += dir;
        const bool xOut = pos < 0 || pos >= nX;
        const bool yOut = obj < 0 || obj >= nY;
        if (xOut && yOut) {
            return std::nullopt;
        }
        if (xOut) {
            // The other text goes on past this one's end: the line where this text ends is the
            // difference, so the user sees the extra lines beside it; from there on, nothing.
            const int edge = pos - dir;
            return edge == caretLine ? std::nullopt : std::optional<int>(edge);
        }
        // The other text has ended, so this line is extra.
        if (yOut) {
            return pos;
        }
        // An equal pair needs pointers in both directions and the same trimmed text. SameLine
        // takes the left index first, hence the two orders.
        const bool same = Partner(side, pos) == obj && Partner(back, obj) == pos &&
                          (left ? SameLine(pos, obj) : SameLine(obj, pos));
        if (!same) {
            return pos;
        }
    }
}

} // namespace ds
