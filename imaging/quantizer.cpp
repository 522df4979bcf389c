/*
 * Reduces a bitmap's colours to a palette with one of two engines and answers nearest-palette
 * lookups. MedianCut builds a 32×32×32 histogram of 5-bit colours and keeps splitting the box of
 * highest variance at the cut that gives the lowest summed child variance. It then writes each
 * box's mean as a palette entry and stamps the box's index into a 32768-cell map that index()
 * reads. Neural trains a network on sampled pixels and copies it to the palette. It then sorts the
 * network by green so index() can search outward from the nearest green. TIEQuantizer picks one
 * engine at construction and forwards ColorIndex to it.
 */
#include "imaging/quantizer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace omx::imaging
{

// ---- box quantizer ----------------------------------------------------------

class TIEQuantizer::MedianCut
{
public:
    MedianCut(const TTQBitmap& bitmap, std::vector<BgrColor>& palette, int colours);
    int index(uint8_t b, uint8_t g, uint8_t r) const
    {
        // Truncates each channel to 5 bits and reads the map filled by the constructor; cells
        // outside every final box keep index 0.
        return m_map[(r >> 3) * 1024 + (g >> 3) * 32 + (b >> 3)];
    }

private:
    // A split is accepted only when the two halves' summed variance is below this value.
    static constexpr double kFailScore = 17523.6;
    // Half-open ranges lo..hi per channel (0 red, 1 green, 2 blue) in 5-bit bins, with marginal
    // histograms, pixel count, per-channel mean in bin units and a variance normalised by the
    // image's pixel count.
    struct Box {
        double variance = 0;
        double mean[3] = {};
        int64_t count = 0;
        int64_t hist[3][32] = {};
        int lo[3] = { 0, 0, 0 };
        int hi[3] = { 32, 32, 32 }; // exclusive
    };
    // at is the last bin kept by the left half on the cut channel, left the pixels at or below it;
    // at -1 means no usable cut.
    struct Cut {
        int at = -1;
        int64_t left = 0;
    };

    // Red-major layout matching index(): (1, 2, 3) gives 1024 + 64 + 3 = 1091.
    static int cell(int r, int g, int b) { return r * 1024 + g * 32 + b; }
    void fillMarginals(Box& box) const;
    void computeStats(Box& box) const;
    void shrink(Box& box) const;
    Cut trialCut(const Box& box, int channel) const;
    void cutBoxes(const Box& box, int channel, const Cut& cut, Box& left, Box& right) const;
    bool split(int boxIndex, int newIndex);

    std::vector<uint32_t> m_hist = std::vector<uint32_t>(32768, 0);
    std::vector<Box> m_boxes;
    std::vector<uint8_t> m_map = std::vector<uint8_t>(32768, 0);
    int64_t m_total = 0;
};

// Projects the global histogram inside the box onto each channel; shrink and computeStats read
// these sums, so this runs first.
void TIEQuantizer::MedianCut::fillMarginals(Box& box) const
{
    for (auto& h : box.hist)
        std::fill(std::begin(h), std::end(h), 0);
    box.count = 0;
    for (int r = box.lo[0]; r < box.hi[0]; ++r)
        for (int g = box.lo[1]; g < box.hi[1]; ++g)
            for (int b = box.lo[2]; b < box.hi[2]; ++b) {
                const uint32_t n = m_hist[cell(r, g, b)];
                if (!n)
                    continue;
                box.hist[0][r] += n;
                box.hist[1][g] += n;
                box.hist[2][b] += n;
                box.count += n;
            }
}

// Per channel, the squared-deviation sum is sum2 - mean²·count. Example: red bins 0 and 2 with one
// pixel each give sum 2, sum2 4, mean 1 and spread 2. Dividing by the image total, not the box
// count, makes populous boxes rank higher for splitting. An empty box gets variance 0 and keeps
// its previous means.
void TIEQuantizer::MedianCut::computeStats(Box& box) const
{
    box.variance = 0;
    if (box.count == 0)
        return;
    double spread = 0;
    for (int c = 0; c < 3; ++c) {
        double sum = 0, sum2 = 0;
        for (int v = box.lo[c]; v < box.hi[c]; ++v) {
            sum += double(v) * box.hist[c][v];
            sum2 += double(v) * v * box.hist[c][v];
        }
        box.mean[c] = sum / box.count;
        spread += sum2 - box.mean[c] * box.mean[c] * box.count;
    }
    box.variance = spread / double(m_total);
}

// Trims empty bins from both ends of each channel; a channel with no pixels keeps its range.
void TIEQuantizer::MedianCut::shrink(Box& box) const
{
    for (int c = 0; c < 3; ++c) {
        int lo = box.lo[c], hi = box.hi[c];
        while (lo < hi && box.hist[c][lo] == 0)
            ++lo;
        while (hi > lo && box.hist[c][hi - 1] == 0)
            --hi;
        if (lo < hi) {
            box.lo[c] = lo;
            box.hi[c] = hi;
        }
    }
}

// Candidate cuts lie between the rounded midpoints of (lo, mean) and (mean, hi). Example: lo 0, hi
// 8, mean 3.0 gives start nearbyint(1.5) = 2 and stop nearbyint(5.5) = 6. Bins below start are
// pre-counted into left.
TIEQuantizer::MedianCut::Cut TIEQuantizer::MedianCut::trialCut(const Box& box, int c) const
{
    Cut best;
    const int lo = box.lo[c], hi = box.hi[c];
    // Fewer than two bins, or no pixels: no cut.
    if (hi <= lo + 1 || box.count == 0)
        return best;
    const double mean = box.mean[c];
    const int start = std::max(lo, static_cast<int>(std::nearbyint((lo + mean) / 2)));
    const int stop = std::min(hi - 1, static_cast<int>(std::nearbyint((mean + hi) / 2)));
    int64_t left = 0;
    for (int v = lo; v < start; ++v)
        left += box.hist[c][v];
    double t = 0;
    double bestScore = -1;
    for (int e = start; e <= stop; ++e) {
        left += box.hist[c][e];
        // Stopping here keeps the right half non-empty.
        if (left == box.count)
            break;
        t += double(box.hist[c][e]) * e / box.count;
        const double d = mean - t;
        const double score = double(left) / double(box.count - left) * d * d;
        if (score > bestScore) {
            bestScore = score;
            best.at = e;
            best.left = left;
        }
    }
    // Rejects a cut that leaves either half empty.
    if (best.at < 0 || best.left == 0 || best.left == box.count)
        return Cut {};
    return best;
}

// Both halves start as copies of the parent; the left keeps bins up to at inclusive and the right
// starts after it. Each half is then recounted from the global histogram, trimmed and re-measured.
void TIEQuantizer::MedianCut::cutBoxes(
    const Box& box, int c, const Cut& cut, Box& left, Box& right) const
{
    left = box;
    right = box;
    left.hi[c] = cut.at + 1;
    right.lo[c] = cut.at + 1;
    for (Box* b : { &left, &right }) {
        fillMarginals(*b);
        shrink(*b);
        computeStats(*b);
    }
}

// Tries each channel and keeps the one whose halves' summed variance is lowest and below
// kFailScore. The left half overwrites the parent's slot and the right half fills newIndex. On
// false, m_boxes is unchanged.
bool TIEQuantizer::MedianCut::split(int boxIndex, int newIndex)
{
    // m_boxes is never resized here, so this reference stays valid; slots are overwritten only
    // after every trial.
    const Box& box = m_boxes[boxIndex];
    double bestScore = kFailScore;
    int bestChannel = -1;
    Box bestLeft, bestRight;
    for (int c = 0; c < 3; ++c) {
        const Cut cut = trialCut(box, c);
        if (cut.at < 0)
            continue;
        Box left, right;
        cutBoxes(box, c, cut, left, right);
        const double score = left.variance + right.variance;
        if (score < bestScore) {
            bestScore = score;
            bestChannel = c;
            bestLeft = left;
            bestRight = right;
        }
    }
    if (bestChannel < 0)
        return false;
    m_boxes[boxIndex] = bestLeft;
    m_boxes[newIndex] = bestRight;
    return true;
}

TIEQuantizer::MedianCut::MedianCut(
    const TTQBitmap& bitmap, std::vector<BgrColor>& palette, int colours)
{
    // The map stores indexes as uint8_t, so at most 256 boxes.
    colours = std::clamp(colours, 1, 256);
    for (int y = 0; y < bitmap.height(); ++y)
        for (int x = 0; x < bitmap.width(); ++x) {
            const BgrColor c = bitmap.pixel(x, y);
            ++m_hist[cell(c.r >> 3, c.g >> 3, c.b >> 3)];
        }
    m_total = int64_t(bitmap.width()) * bitmap.height();
    // All slots exist up front so split can write newIndex directly; unused ones are dropped at
    // the end.
    m_boxes.resize(colours);
    fillMarginals(m_boxes[0]);
    computeStats(m_boxes[0]);
    int n = 1;
    // A failed split zeroes that box's variance so it is never picked again; the loop ends when no
    // box has positive variance or n reaches colours.
    while (n < colours) {
        int pick = -1;
        for (int i = 0; i < n; ++i)
            if (m_boxes[i].variance > 0
                && (pick < 0 || m_boxes[i].variance > m_boxes[pick].variance))
                pick = i;
        if (pick < 0)
            break;
        if (split(pick, n))
            ++n;
        else
            m_boxes[pick].variance = 0;
    }
    m_boxes.resize(n);
    // The palette only grows; entries past n keep their old values.
    if (palette.size() < size_t(n))
        palette.resize(n);
    for (int i = 0; i < n; ++i) {
        const Box& b = m_boxes[i];
        // Means are in 5-bit bin units: 12.4 rounds to 12, giving level 96; the top bin gives 248.
        auto level = [](double m) { return static_cast<uint8_t>(std::nearbyint(m) * 8); };
        palette[i] = BgrColor { level(b.mean[2]), level(b.mean[1]), level(b.mean[0]) };
        // Split halves never overlap, so each cell receives at most one box's index.
        for (int r = b.lo[0]; r < b.hi[0]; ++r)
            for (int g = b.lo[1]; g < b.hi[1]; ++g)
                for (int bl = b.lo[2]; bl < b.hi[2]; ++bl)
                    m_map[cell(r, g, bl)] = static_cast<uint8_t>(i);
    }
}

// ---- neural quantizer (NeuQuant) --------------------------------------------

class TIEQuantizer::Neural
{
public:
    Neural(const TTQBitmap& bitmap, std::vector<BgrColor>& palette, int colours, int quality);
    int index(uint8_t b, uint8_t g, uint8_t r) const;

private:
    // Network channels carry 4 fraction bits (colour << 4), frequencies and biases 16, neighbour
    // rates alpha·radius fixed point over 2^18.
    static constexpr int kNetBiasShift = 4;
    static constexpr int kCycles = 100;
    static constexpr int kIntBiasShift = 16;
    static constexpr int kIntBias = 1 << kIntBiasShift;
    static constexpr int kGammaShift = 10;
    static constexpr int kBetaShift = 10;
    static constexpr int kBeta = kIntBias >> kBetaShift;
    static constexpr int kBetaGamma = kIntBias << (kGammaShift - kBetaShift);
    static constexpr int kRadiusBiasShift = 6;
    static constexpr int kRadiusBias = 1 << kRadiusBiasShift;
    static constexpr int kRadiusDec = 30;
    static constexpr int kAlphaBiasShift = 10;
    static constexpr int kInitAlpha = 1 << kAlphaBiasShift;
    static constexpr int kRadBiasShift = 8;
    static constexpr int kRadBias = 1 << kRadBiasShift;
    static constexpr int kAlphaRadBias = 1 << (kAlphaBiasShift + kRadBiasShift);

    int contest(int b, int g, int r);
    void alterSingle(int alpha, int i, int b, int g, int r);
    void alterNeighbours(int rad, int i, int b, int g, int r);
    void learn(const TTQBitmap& bitmap, int factor);
    void buildIndex();
    void setRadPower(int rad, int alpha);

    // m_net holds b, g, r per neuron and, after training, the neuron's palette index in slot 3;
    // m_netIndex maps a green value to where index() starts searching.
    int m_n;
    std::vector<std::array<int, 4>> m_net;
    std::vector<int> m_freq, m_bias, m_radPower;
    std::array<int, 256> m_netIndex {};
};

// m_radPower has room for the initial radius m_n / 8; setRadPower never writes past it.
TIEQuantizer::Neural::Neural(
    const TTQBitmap& bitmap, std::vector<BgrColor>& palette, int colours, int quality)
    : m_n(std::max(colours, 1))
    , m_net(m_n)
    , m_freq(m_n, kIntBias / m_n)
    , m_bias(m_n, 0)
    , m_radPower(m_n / 8 + 1, 0)
{
    // Starts as a gray ramp over 0..4096 (256 << 4): with 512 neurons, neuron 256 gets 2048, i.e.
    // 128.
    for (int i = 0; i < m_n; ++i)
        m_net[i] = { i * 4096 / m_n, i * 4096 / m_n, i * 4096 / m_n, 0 };
    const int64_t pixels = int64_t(bitmap.width()) * bitmap.height();
    int factor;
    // The sampling factor picks every factor-th pixel. Automatic: 10,000 pixels give 130000 -
    // 26000 = 104000, / 148000 + 2 ≈ 2.70, so 3. Quality 100 gives 1 and quality 1 gives
    // int(0.99·29) + 1 = 29.
    if (quality == -1)
        factor = pixels >= 2000 ? std::clamp(
                     static_cast<int>(std::nearbyint((pixels * 13.0 - 26000) / 148000 + 2)), 1, 30)
                                : 1;
    else
        factor = static_cast<int>((100 - std::clamp(quality, 1, 100)) / 100.0 * 29) + 1;
    // With no pixels the palette stays the gray ramp.
    if (pixels > 0)
        learn(bitmap, factor);
    // Drops the fraction bits and records each neuron's palette index before buildIndex reorders
    // the network.
    for (int i = 0; i < m_n; ++i) {
        for (int c = 0; c < 3; ++c)
            m_net[i][c] = std::clamp(m_net[i][c] >> kNetBiasShift, 0, 255);
        m_net[i][3] = i;
    }
    if (palette.size() < size_t(m_n))
        palette.resize(m_n);
    for (int i = 0; i < m_n; ++i)
        palette[i] = BgrColor { uint8_t(m_net[i][0]), uint8_t(m_net[i][1]), uint8_t(m_net[i][2]) };
    buildIndex();
}

// Every neuron's frequency decays by 1/1024 and its bias rises accordingly. The nearest neuron by
// plain L1 distance gains frequency and loses bias. The neuron with the lowest biased distance is
// returned and moved, so rarely winning neurons get drawn in.
int TIEQuantizer::Neural::contest(int b, int g, int r)
{
    int bestd = 0x7FFFFFFF, bestbiasd = bestd, bestpos = 0, bestbiaspos = 0;
    for (int i = 0; i < m_n; ++i) {
        const auto& n = m_net[i];
        const int dist = std::abs(n[0] - b) + std::abs(n[1] - g) + std::abs(n[2] - r);
        if (dist < bestd) {
            bestd = dist;
            bestpos = i;
        }
        // Shifts the 16-bit-fraction bias down to the network's 4-bit scale.
        const int biasdist = dist - (m_bias[i] >> (kIntBiasShift - kNetBiasShift));
        if (biasdist < bestbiasd) {
            bestbiasd = biasdist;
            bestbiaspos = i;
        }
        const int betafreq = m_freq[i] >> kBetaShift;
        m_freq[i] -= betafreq;
        m_bias[i] += betafreq << kGammaShift;
    }
    m_freq[bestpos] += kBeta;
    m_bias[bestpos] -= kBetaGamma;
    return bestbiaspos;
}

// Moves the winner toward the sample by alpha/1024; with the initial alpha of 1024 it lands
// exactly on the sample.
void TIEQuantizer::Neural::alterSingle(int alpha, int i, int b, int g, int r)
{
    auto& n = m_net[i];
    n[0] -= alpha * (n[0] - b) / kInitAlpha;
    n[1] -= alpha * (n[1] - g) / kInitAlpha;
    n[2] -= alpha * (n[2] - r) / kInitAlpha;
}

// Walks outward on both sides up to rad - 1 positions, bounded by -1 and m_n. The neuron at
// distance m moves by m_radPower[m] / 2^18, computed in 64 bits.
void TIEQuantizer::Neural::alterNeighbours(int rad, int i, int b, int g, int r)
{
    const int lo = std::max(i - rad, -1);
    const int hi = std::min(i + rad, m_n);
    int j = i + 1, k = i - 1, m = 1;
    while (j < hi || k > lo) {
        const int a = m_radPower[m++];
        for (int* idx : { &j, &k }) {
            const bool up = idx == &j;
            if (up ? j < hi : k > lo) {
                auto& p = m_net[*idx];
                p[0] -= static_cast<int>(int64_t(a) * (p[0] - b) / kAlphaRadBias);
                p[1] -= static_cast<int>(int64_t(a) * (p[1] - g) / kAlphaRadBias);
                p[2] -= static_cast<int>(int64_t(a) * (p[2] - r) / kAlphaRadBias);
                *idx += up ? 1 : -1;
            }
        }
    }
}

// Falloff alpha·(rad² - i²)·256/rad². With rad 4 and alpha 1024, i 0 gives 262144, a full step,
// and i 2 gives 196608, three quarters.
void TIEQuantizer::Neural::setRadPower(int rad, int alpha)
{
    for (int i = 0; i < rad && i < static_cast<int>(m_radPower.size()); ++i)
        m_radPower[i] = static_cast<int>(int64_t(alpha)
            * ((int64_t(rad) * rad - int64_t(i) * i) * kRadBias / (int64_t(rad) * rad)));
}

void TIEQuantizer::Neural::learn(const TTQBitmap& bitmap, int factor)
{
    const int w = bitmap.width();
    const int64_t pixels = int64_t(w) * bitmap.height();
    const int64_t inputSize = pixels * 3;
    const int alphadec = 30 + (factor - 1) / 3;
    const int64_t samples = inputSize / (3 * factor);
    const int64_t delta = std::max<int64_t>(1, samples / kCycles);
    int alpha = kInitAlpha;
    // radius keeps 6 fraction bits; rad is its integer part, and rad of 1 or less disables
    // neighbour updates.
    int radius = (m_n >> 3) * kRadiusBias;
    int rad = radius >> kRadiusBiasShift;
    if (rad <= 1)
        rad = 0;
    setRadPower(rad, alpha);
    // Picks the first of these primes that does not divide three times the pixel count, else 503;
    // pos walks the pixels in strides of it.
    int64_t step = 503;
    for (int prime : { 499, 491, 487, 503 })
        if (inputSize % prime != 0) {
            step = prime;
            break;
        }
    int64_t pos = 0;
    for (int64_t i = 0; i < samples;) {
        const BgrColor c = bitmap.pixel(static_cast<int>(pos % w), static_cast<int>(pos / w));
        const int b = c.b << kNetBiasShift, g = c.g << kNetBiasShift, r = c.r << kNetBiasShift;
        const int j = contest(b, g, r);
        alterSingle(alpha, j, b, g, r);
        if (rad)
            alterNeighbours(rad, j, b, g, r);
        pos = (pos + step) % pixels;
        ++i;
        // Each of the kCycles stages reduces alpha by alpha/alphadec and radius by a thirtieth,
        // then recomputes the neighbour rates.
        if (i % delta == 0) {
            alpha -= alpha / alphadec;
            radius -= radius / kRadiusDec;
            rad = radius >> kRadiusBiasShift;
            if (rad <= 1)
                rad = 0;
            setRadPower(rad, alpha);
        }
    }
}

// Selection-sorts neurons by green. Each green value that occurs maps to the midpoint of its run.
// Green values skipped between two that occur map to the start of the next run, and those above
// the largest map to the last neuron.
void TIEQuantizer::Neural::buildIndex()
{
    int previous = 0, startPos = 0;
    for (int i = 0; i < m_n; ++i) {
        int smallPos = i, smallVal = m_net[i][1];
        for (int j = i + 1; j < m_n; ++j)
            if (m_net[j][1] < smallVal) {
                smallPos = j;
                smallVal = m_net[j][1];
            }
        if (i != smallPos)
            std::swap(m_net[i], m_net[smallPos]);
        if (smallVal != previous) {
            m_netIndex[previous] = (startPos + i) >> 1;
            for (int j = previous + 1; j < smallVal; ++j)
                m_netIndex[j] = i;
            previous = smallVal;
            startPos = i;
        }
    }
    m_netIndex[previous] = (startPos + m_n - 1) >> 1;
    for (int j = previous + 1; j < 256; ++j)
        m_netIndex[j] = m_n - 1;
}

int TIEQuantizer::Neural::index(uint8_t b, uint8_t g, uint8_t r) const
{
    // 1000 exceeds the largest L1 distance (765), so the first neuron examined is always accepted.
    int bestd = 1000, best = 0;
    // Searches up and down from the green entry. A direction stops once the green gap alone
    // reaches the best distance, and red is added only while the partial sum stays below it.
    int i = m_netIndex[g], j = i - 1;
    while (i < m_n || j >= 0) {
        if (i < m_n) {
            const auto& p = m_net[i];
            int dist = p[1] - g;
            if (dist >= bestd)
                i = m_n;
            else {
                ++i;
                dist = std::abs(dist) + std::abs(p[0] - b);
                if (dist < bestd) {
                    dist += std::abs(p[2] - r);
                    if (dist < bestd) {
                        bestd = dist;
                        best = p[3];
                    }
                }
            }
        }
        if (j >= 0) {
            const auto& p = m_net[j];
            int dist = g - p[1];
            if (dist >= bestd)
                j = -1;
            else {
                --j;
                dist = std::abs(dist) + std::abs(p[0] - b);
                if (dist < bestd) {
                    dist += std::abs(p[2] - r);
                    if (dist < bestd) {
                        bestd = dist;
                        best = p[3];
                    }
                }
            }
        }
    }
    // Returns the palette index stored in slot 3, not the sorted position.
    return best;
}

// ---- front end ---------------------------------------------------------------

TIEQuantizer::TIEQuantizer(
    const TTQBitmap& bitmap, int quality, int colours, std::vector<BgrColor>& palette)
    : m_method(colours <= 256 ? 1 : 0)
{
    // The box engine serves up to 256 colours and the neural one more; m_method records which, and
    // ColorIndex relies on it.
    if (m_method == 1)
        m_box = std::make_unique<MedianCut>(bitmap, palette, colours);
    else
        m_neural = std::make_unique<Neural>(bitmap, palette, colours, quality);
}

// Defined here, where MedianCut and Neural are complete, since unique_ptr needs their destructors.
TIEQuantizer::~TIEQuantizer() = default;

int TIEQuantizer::ColorIndex(uint8_t b, uint8_t g, uint8_t r) const
{
    return m_method == 1 ? m_box->index(b, g, r) : m_neural->index(b, g, r);
}

} // namespace omx::imaging
