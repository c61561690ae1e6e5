#include "Tools/StoredFieldMutator/StoredFieldEdges.h"

#include <algorithm>
#include <cctype>
#include <cfloat>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <set>

namespace
{

bool IsFloating(const StoredField& field, bool asFloat)
{
    return asFloat || field.kind == StoredKind::Float || field.kind == StoredKind::Double;
}

// The ends of the field's type.
void RangeOf(const StoredField& field, bool asFloat, double& low, double& high)
{
    if (asFloat || field.kind == StoredKind::Float)
    {
        low = -FLT_MAX;
        high = FLT_MAX;
        return;
    }
    if (field.kind == StoredKind::Double)
    {
        low = -DBL_MAX;
        high = DBL_MAX;
        return;
    }
    const int bits = field.byteSize * 8;
    if (field.kind == StoredKind::UnsignedInt)
    {
        low = 0;
        high = std::ldexp(1.0, bits) - 1;
        return;
    }
    low = -std::ldexp(1.0, bits - 1);
    high = std::ldexp(1.0, bits - 1) - 1;
}

// The value as the field's type holds it: integers whole (toward zero),
// floats rounded to a float.
double InType(const StoredField& field, bool asFloat, double value)
{
    if (asFloat || field.kind == StoredKind::Float)
        return double(float(value));
    if (field.kind == StoredKind::Double)
        return value;
    return std::trunc(value);
}

// The values of the field's type beyond the stored value on the side
// searched, nearest first: 0, +-2^k for every kth power (rounder: also
// +-(2^k - 1) and +-10^k) and the type's end.
std::vector<double> LadderOf(const StoredField& field, bool asFloat, EdgeSide side, double stored, int step, bool rounder)
{
    double low = 0, high = 0;
    RangeOf(field, asFloat, low, high);
    std::set<double> rungs = {0, low, high};
    const int powersOfTwo = IsFloating(field, asFloat) ? (field.kind == StoredKind::Double ? 1023 : 127) : field.byteSize * 8;
    for (int k = 0; k <= powersOfTwo; k += step)
    {
        const double power = std::ldexp(1.0, k);
        rungs.insert({InType(field, asFloat, power), InType(field, asFloat, -power)});
        if (rounder)
            rungs.insert({InType(field, asFloat, power - 1), InType(field, asFloat, 1 - power)});
    }
    for (double power = 1; rounder && power <= high; power *= 10)
        rungs.insert({InType(field, asFloat, power), InType(field, asFloat, -power)});
    std::vector<double> ladder;
    for (const double rung : rungs)
        if (rung >= low && rung <= high && (side == EdgeSide::Largest ? rung > stored : rung < stored))
            ladder.push_back(rung);
    if (side == EdgeSide::Smallest)
        std::reverse(ladder.begin(), ladder.end());
    return ladder;
}

// A value between accepted and refused, on the field's type; accepted itself when none is left.
double Between(const StoredField& field, bool asFloat, double accepted, double refused)
{
    if (IsFloating(field, asFloat) && std::fabs(refused - accepted) <= 1)
        return double(asFloat || field.kind == StoredKind::Float ? std::nextafter(float(accepted), float(refused))
                                                                 : std::nextafter(accepted, refused));
    const double middle = InType(field, asFloat, accepted + (refused - accepted) / 2);
    return middle == refused ? accepted : middle;
}

} // namespace

double StoredValueOf(const StoredField& field, const std::string& fileBytes, bool asFloat)
{
    const char* at = fileBytes.data() + field.position;
    if (asFloat || field.kind == StoredKind::Float)
    {
        float value = 0;
        std::memcpy(&value, at, 4);
        return std::isfinite(value) ? double(value) : 0.0;
    }
    if (field.kind == StoredKind::Double)
    {
        double value = 0;
        std::memcpy(&value, at, 8);
        return std::isfinite(value) ? value : 0.0;
    }
    uint64_t raw = 0;
    for (int i = 0; i < field.byteSize; ++i)
        raw |= uint64_t(uint8_t(at[i])) << (8 * i);
    if (field.kind == StoredKind::UnsignedInt)
        return double(raw);
    const int bits = field.byteSize * 8;
    const uint64_t sign = uint64_t(1) << (bits - 1);
    return bits == 64 ? double(int64_t(raw)) : (raw & sign) != 0 ? double(int64_t(raw) - int64_t(sign << 1)) : double(raw);
}

std::vector<uint8_t> EncodeEdgeValue(const StoredField& field, double value, bool asFloat)
{
    std::vector<uint8_t> bytes(size_t(field.byteSize));
    if (asFloat || field.kind == StoredKind::Float)
    {
        const float narrow = float(value);
        std::memcpy(bytes.data(), &narrow, 4);
        return bytes;
    }
    if (field.kind == StoredKind::Double)
    {
        std::memcpy(bytes.data(), &value, 8);
        return bytes;
    }
    double low = 0, high = 0;
    RangeOf(field, false, low, high);
    const long double clamped = std::max<long double>(low, std::min<long double>(high, value));
    const uint64_t raw = field.kind == StoredKind::UnsignedInt ? uint64_t(clamped) : uint64_t(int64_t(clamped));
    for (int i = 0; i < field.byteSize; ++i)
        bytes[size_t(i)] = uint8_t(raw >> (8 * i));
    return bytes;
}

EdgeSearch SearchEdge(const StoredField& field, const EdgeCase& edge, double stored,
                      const std::function<ProbeOutcome(double)>& probe, int maxProbes)
{
    EdgeSearch search;
    search.stored = search.edge = stored;
    // True while the search may go on.
    const auto tryValue = [&](double value, bool& accepted) {
        ++search.probes;
        const ProbeOutcome outcome = probe(value);
        if (outcome == ProbeOutcome::Finding)
        {
            search.finding = true;
            search.findingValue = value;
            return false;
        }
        accepted = outcome == ProbeOutcome::Accepted;
        return true;
    };
    // Climbing by powers of four (of sixteen for floats) to the first value
    // refused: the work a value makes may grow with it only up to where a
    // figure derived from it overflows, so the climb does not leap past.
    const int step = IsFloating(field, edge.asFloat) ? 4 : 2;
    for (const double value : LadderOf(field, edge.asFloat, edge.side, stored, step, false))
    {
        if (search.probes >= maxProbes)
            return search;
        bool accepted = false;
        if (!tryValue(value, accepted))
            return search;
        if (!accepted)
        {
            search.refusedSeen = true;
            search.past = value;
            break;
        }
        search.edge = value;
    }
    if (!search.refusedSeen)
        return search;  // the type's end is accepted
    // The round values between, halved: a consumer's bound is usually one.
    std::vector<double> between;
    for (const double value : LadderOf(field, edge.asFloat, edge.side, search.edge, 1, true))
        if (edge.side == EdgeSide::Largest ? value < search.past : value > search.past)
            between.push_back(value);
    size_t first = 0, end = between.size();
    while (first < end && search.probes < maxProbes)
    {
        const size_t middle = first + (end - first) / 2;
        bool accepted = false;
        if (!tryValue(between[middle], accepted))
            return search;
        if (accepted)
        {
            search.edge = between[middle];
            first = middle + 1;
        }
        else
        {
            search.past = between[middle];
            end = middle;
        }
    }
    // Between the last accepted rung and the first refused one.
    while (search.probes < maxProbes)
    {
        const double value = Between(field, edge.asFloat, search.edge, search.past);
        if (value == search.edge || value == search.past)
        {
            search.exact = true;
            break;
        }
        bool accepted = false;
        if (!tryValue(value, accepted))
            return search;
        (accepted ? search.edge : search.past) = value;
    }
    // Far past the edge to the type's end, at every 8th power of two (32nd
    // for floats): a consumer that says it refuses a value must not go on
    // to make what the value asks for (only a finding counts here).
    const int farStep = IsFloating(field, edge.asFloat) ? 32 : 8;
    for (const double value : LadderOf(field, edge.asFloat, edge.side, search.past, farStep, false))
    {
        bool accepted = false;
        if (search.probes >= maxProbes || !tryValue(value, accepted))
            break;
    }
    return search;
}

std::string DescribeEdgeSearch(const EdgeSearch& search)
{
    char text[256];
    if (search.finding)
        std::snprintf(text, sizeof text, "at %.9g (stored %.9g; accepted up to %.9g; %d probes)", search.findingValue,
                      search.stored, search.edge, search.probes);
    else if (!search.refusedSeen)
        std::snprintf(text, sizeof text, "every value accepted to %.9g (stored %.9g; %d probes)", search.edge,
                      search.stored, search.probes);
    else
        std::snprintf(text, sizeof text, "accepted to %.9g, %s %.9g refused (stored %.9g; %d probes)", search.edge,
                      search.exact ? "one past" : "the nearest probed past it", search.past, search.stored,
                      search.probes);
    return text;
}

std::vector<std::string> MessagesOfLog(const std::string& log)
{
    std::vector<std::string> messages;
    std::set<std::string> seen;
    size_t start = 0;
    while (start < log.size())
    {
        size_t end = log.find('\n', start);
        if (end == std::string::npos)
            end = log.size();
        // Words with a figure in them (counts, times, addresses) as one mark.
        std::string line;
        for (size_t word = start; word < end;)
        {
            size_t wordEnd = word;
            bool figure = false;
            while (wordEnd < end && !std::isspace(static_cast<unsigned char>(log[wordEnd])))
                figure |= std::isdigit(static_cast<unsigned char>(log[wordEnd++])) != 0;
            line += figure ? std::string("#") : log.substr(word, wordEnd - word);
            if (wordEnd < end)
                line += ' ';
            word = wordEnd + 1;
        }
        if (line.find_first_not_of(" \t\r") != std::string::npos && seen.insert(line).second)
            messages.push_back(line);
        start = end + 1;
    }
    return messages;
}
